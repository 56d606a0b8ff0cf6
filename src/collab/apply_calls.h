// Calls the change applier makes into the floating problem labels, which
// the main view above it owns (the board's panels and the explorer it calls
// directly). Each is set once at start-up; an unset one does nothing (a
// question then answers "no").
#pragma once

#include <cstdint>
#include <functional>
#include <utility>


struct ChangeApplierCalls {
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
};
extern ChangeApplierCalls g_applyCalls;

// Each call of ChangeApplierCalls by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(ChangeApplierCalls) == 7 * sizeof(std::function<void()>));
template <class Visit>
void ForEachHook(const ChangeApplierCalls& t, Visit&& visit) {
  visit("openProblemLabel", static_cast<bool>(t.openProblemLabel));
  visit("removeProblemLabel", static_cast<bool>(t.removeProblemLabel));
  visit("showProblemLabel", static_cast<bool>(t.showProblemLabel));
  visit("hideProblemLabel", static_cast<bool>(t.hideProblemLabel));
  visit("problemLabelShown", static_cast<bool>(t.problemLabelShown));
  visit("remeasureProblemLabel", static_cast<bool>(t.remeasureProblemLabel));
  visit("renderProblemLabel", static_cast<bool>(t.renderProblemLabel));
}

// Calls a call point when it is set.
template <class F, class... A>
void CallApply(const std::function<F>& call, A&&... args) {
  if (call) call(std::forward<A>(args)...);
}
