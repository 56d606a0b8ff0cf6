// The relation explorer's side of the panel targets: the right bar's
// sentry and problem, the tool bar and the problem labels it reads.
#include "analysis/explorer.h"
#include "board/cards/case_preview.h"
#include "board/panels/board_manager_status_bar.h"
#include "board/panels/right_bar.h"
#include "board/state/board_load_progress.h"
#include "shell/bars/tool_bar.h"
#include "shell/commands/panel_targets_internal.h"
#include "shell/view/problem_labels.h"
#include "storage/object_key.h"
#include "storage/sentry_store.h"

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

void InstallExplorerTargets() {
  g_explorerHooks.redrawToolbarBackground = RedrawToolbarBackground;
  g_explorerHooks.problemLabelColourClass = ProblemLabelColourClass;
  g_explorerHooks.applySentryHighlights = ApplySentryHighlightsToExplorer;
  g_casePreviewHooks.explorerHoveredCase = ExplorerHoveredNode;
}
