// The relation explorer as the command set reaches it (its own file: the
// explorer's names and the timeline's share a constant's name).
#include "analysis/explorer.h"
#include "board/state/board_hooks.h"
#include "shell/commands/command_calls.h"
#include "shell/commands/command_targets.h"
#include "shell/view/backdrop.h"

void InstallExplorerCommandTargets() {
  CommandCalls& c = g_commandCalls;
  c.explorerSelectedCase = [](NodeRef* node) { return ExplorerIsOpen() && ExplorerHoveredNode(node); };
  c.explorerSlideRunning = [] {
    return ExplorerIsOpen() && g_relationExplorer && g_relationExplorer->controls.slideSpeed > 1;
  };
  c.closeExplorer = CloseExplorerIfOpen;
  c.openExplorerForCase = OpenExplorerForCase;
  c.openExplorerForProblem = [](const NodeRef& key) { OpenExplorerForProblem(key.frame); };
  c.openExplorerForElement = [](const NodeRef& key) { OpenExplorerForElement(key.frame, key.board); };
  c.explorerSetSlideIn = [](int32_t position, int32_t step) {
    if (!g_relationExplorer) return;
    g_relationExplorer->controls.slidePosition = position;
    g_relationExplorer->controls.slideSpeed = step;
  };
  c.explorerBuildSituation = [] {
    if (g_relationExplorer && ExplorerIsOpen()) g_relationExplorer->BuildSituation(1);
  };
  c.explorerExportImage = [](const char* path) { ExportExplorerImage(path); };
  c.refreshBoardBackdrop = RefreshBoardBackdrop;
}
