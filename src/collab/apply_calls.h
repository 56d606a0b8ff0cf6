// Calls the change applier makes into panels built by other pieces: the
// relation explorer, the board manager, the right bar, the floating problem
// labels and the timeline panel. Each is set once at start-up by the piece
// that owns its target; an unset one does nothing (a question then answers
// "no").
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "storage/node_ref.h"
#include "storage/object_key.h"

struct ChangeApplierCalls {
  // ---- relation explorer ----
  // True while the explorer is open (g_explorerState >= 0): received
  // changes then wait in their queue.
  std::function<bool()> explorerOpen;

  // ---- board manager ----
  // CBoardManager::DrawStatusBar for a board of a frame.
  std::function<void(int32_t frame, int32_t board)> drawBoardStatusBar;
  // CBoardManager::Layout, when the manager shows its cases tab.
  std::function<void()> layoutBoardManagerCasesTab;

  // ---- right bar: problems, elements, sentries ----
  // RefreshProblemsForCase and RefreshSelectedProblemForCase, with the
  // case's own key.
  std::function<void(const ObjectKey& key)> refreshProblemsForCase;
  std::function<void(const ObjectKey& key)> refreshSelectedProblemForCase;
  // problemCount := the problem root's count, then CRightBar::Layout.
  std::function<void()> layoutRightBar;
  // sentryCount := the sentry root's count, then CRightBar::LayoutList.
  std::function<void()> layoutRightBarList;
  // CountProblemStatuses(i).
  std::function<void(int32_t problem)> countProblemStatuses;
  // After problem i was deleted: when i <= selectedProblem, its hovered
  // rows := -1 and selectedProblem and the workspace header's saved
  // selection := 0 when problems remain, else -1, and the header saved.
  // Returns the selected problem afterwards (-1 none).
  std::function<int32_t(int32_t problem)> problemDeleted;
  // After sentry i was deleted: when i <= activeSentry, its hovered rows
  // := -1 and activeSentry := 0 when sentries remain, else -1.
  std::function<void(int32_t sentry)> sentryDeleted;

  // ---- floating problem labels ----
  std::function<void(int32_t problem, int32_t x, int32_t y, int32_t floating)> openProblemLabel;
  std::function<void(int32_t problem)> removeProblemLabel;
  std::function<void(int32_t problem)> showProblemLabel;
  std::function<void(int32_t problem)> hideProblemLabel;
  // True while the problem's floating label is shown.
  std::function<bool(int32_t problem)> problemLabelShown;
  // The label measured again ("微软雅黑" 15 px: text width + 20, text
  // height + 27), ClampProblemLabel, then RenderProblemLabel.
  std::function<void(int32_t problem)> remeasureProblemLabel;
  // RenderProblemLabel.
  std::function<void(int32_t problem)> renderProblemLabel;

  // ---- timeline panel ----
  // CTimelinePanel::BuildLinkCurves.
  std::function<void()> buildTimelineLinkCurves;
};
extern ChangeApplierCalls g_applyCalls;

// Each call of ChangeApplierCalls by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(ChangeApplierCalls) == 18 * sizeof(std::function<void()>));
template <class Visit>
void ForEachHook(const ChangeApplierCalls& t, Visit&& visit) {
  visit("explorerOpen", static_cast<bool>(t.explorerOpen));
  visit("drawBoardStatusBar", static_cast<bool>(t.drawBoardStatusBar));
  visit("layoutBoardManagerCasesTab", static_cast<bool>(t.layoutBoardManagerCasesTab));
  visit("refreshProblemsForCase", static_cast<bool>(t.refreshProblemsForCase));
  visit("refreshSelectedProblemForCase", static_cast<bool>(t.refreshSelectedProblemForCase));
  visit("layoutRightBar", static_cast<bool>(t.layoutRightBar));
  visit("layoutRightBarList", static_cast<bool>(t.layoutRightBarList));
  visit("countProblemStatuses", static_cast<bool>(t.countProblemStatuses));
  visit("problemDeleted", static_cast<bool>(t.problemDeleted));
  visit("sentryDeleted", static_cast<bool>(t.sentryDeleted));
  visit("openProblemLabel", static_cast<bool>(t.openProblemLabel));
  visit("removeProblemLabel", static_cast<bool>(t.removeProblemLabel));
  visit("showProblemLabel", static_cast<bool>(t.showProblemLabel));
  visit("hideProblemLabel", static_cast<bool>(t.hideProblemLabel));
  visit("problemLabelShown", static_cast<bool>(t.problemLabelShown));
  visit("remeasureProblemLabel", static_cast<bool>(t.remeasureProblemLabel));
  visit("renderProblemLabel", static_cast<bool>(t.renderProblemLabel));
  visit("buildTimelineLinkCurves", static_cast<bool>(t.buildTimelineLinkCurves));
}

// Calls a call point when it is set.
template <class F, class... A>
void CallApply(const std::function<F>& call, A&&... args) {
  if (call) call(std::forward<A>(args)...);
}
