// What the rest of the program asks of the explorer besides its frame: the
// hovered node, relayout, the backdrop pictures and the pending sentry marks.
#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/panels/board_manager_status_bar.h"
#include "board/panels/right_bar.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "platform/image.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"

bool ExplorerHoveredNode(NodeRef* key) {
  if (!g_relationExplorer || !ExplorerIsOpen() || g_relationExplorer->hoverFound != 1) return false;
  *key = g_relationExplorer->hoverKey;
  return true;
}

void RelayoutExplorer(bool skinChanged) {
  CRelationExplorer* e = g_relationExplorer;
  if (!e) return;
  if (ExplorerIsOpen()) {
    // Layout resets the pans and places the controls for the new size.
    e->Layout();
    e->LoadImages();
    e->ProjectPoints();
    e->BuildLinkCurves();
    e->BuildSituation(0);
  } else if (skinChanged) {
    e->LoadImages();
  }
}

void RenderExplorerBackdrop(PIMAGE target) {
  CRelationExplorer* e = g_relationExplorer;
  if (!e || !target) return;
  PIMAGE before = gettarget();
  settarget(target);
  e->nodeAlpha = 79;
  e->showCloseButton = 0;
  e->Draw();
  // The overlay itself keeps its full boxes and its close button.
  e->nodeAlpha = 255;
  e->showCloseButton = 1;
  settarget(before);
}

bool PaintProblemExplorer(InputState& input, PIMAGE target) {
  CRelationExplorer* e = g_relationExplorer;
  if (!e) return false;
  const int32_t problem = RightBarSelectedProblem();
  if (problem < 0 || static_cast<uint32_t>(problem) >= g_problemTable.root.count || !GetProblemRecord(problem))
    return false;
  if (!e->Open(NodeRef{kNodeProblem, problem, -1, -1})) return false;
  RenderExplorerBackdrop(target);
  g_explorerState = -1;
  input.leftDown = 0;
  if (g_explorerHooks.redrawToolbarBackground) g_explorerHooks.redrawToolbarBackground();
  e->Clear();
  return true;
}

namespace {

// The right bar's active sentry on the explorer's nodes: the nodes dated in
// its window, and the watched cases among them.
void ApplySentryHighlightsToExplorer(int32_t sentry) {
  CRelationExplorer* explorer = g_relationExplorer;
  const SentryRecord* record = GetSentryRecord(sentry);
  // Without a valid window the dates would be an old window's.
  if (!explorer || !record || !g_sentryWindow.valid) return;
  explorer->ClearSentryMarks(&explorer->root);
  explorer->MarkProbeRange(&explorer->root);
  // The watch entries name slots that a loading board is still filling.
  if (g_boardLoadProgress.load() < 100.0f) return;
  for (int w = 0; w < WithinRange(record->watchCount, 0, kSentryWatch); ++w)
    explorer->MarkWatchedNode(static_cast<uint64_t>(ObjectTimeKey(record->watchKeys[w]) / 1000000), &explorer->root,
                              record->watchRefs[w]);
}

}  // namespace

bool ApplyPendingExplorerSentryMarks() {
  if (g_explorerSentryMarksStale != 1 || !ExplorerIsOpen() || g_sentryTable.root.count == 0) return false;
  const int32_t sentry = g_rightBar ? g_rightBar->activeSentry : -1;
  if (sentry >= 0) ApplySentryHighlightsToExplorer(sentry);
  g_explorerSentryMarksStale = 0;
  return true;
}
