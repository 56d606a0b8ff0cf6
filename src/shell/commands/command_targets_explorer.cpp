// The relation explorer as the command set, the bars and the test mode
// reach it (its own file: the explorer's names and the timeline's share a
// constant's name).
#include "shell/commands/command_targets.h"

#include "analysis/explorer.h"

bool ExplorerSelectedCase(NodeRef* node) { return ExplorerIsOpen() && ExplorerHoveredNode(node); }

bool ExplorerSlideRunning() {
  return ExplorerIsOpen() && g_relationExplorer && g_relationExplorer->controls.slideSpeed > 1;
}

bool ExplorerSlideInRunning() { return g_relationExplorer && g_relationExplorer->controls.slidePosition > 1; }

void SetExplorerSlideIn(int32_t position, int32_t step) {
  if (!g_relationExplorer) return;
  g_relationExplorer->controls.slidePosition = position;
  g_relationExplorer->controls.slideSpeed = step;
}

void RebuildExplorerSituation() {
  if (g_relationExplorer && ExplorerIsOpen()) g_relationExplorer->BuildSituation(1);
}
