// The two assessment windows reached by the input routing: their entries in
// the per-panel handler table and the shell's drag state they write.
#include "shell/view/assessment_routing.h"

#include "analysis/assessment_window.h"
#include "board/panels/panel_input.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"

namespace {

// The window of a PanelId, null when it is not made or not open.
CAssessmentWindow* Window(int32_t id) {
  CAssessmentWindow* w = id == CASE_ASSESSMENT ? g_caseAssessment : g_problemAssessment;
  return w && w->open ? w : nullptr;
}

template <int32_t Id>
PanelInput HandlersOf() {
  PanelInput in;
  // A click is the release of the last frame, as for every other panel;
  // the pointer elsewhere (-1, -1) only clears the hover state.
  in.onMouse = [](int x, int y) {
    if (CAssessmentWindow* w = Window(Id)) w->OnMouse(x, y, x != -1 && g_leftReleased == 1);
  };
  in.onDrag = [](const mouse_msg& m, int dx, int dy, int event) {
    CAssessmentWindow* w = Window(Id);
    return w ? w->OnDrag(m.x, m.y, dx, dy, event) : 0;
  };
  in.onRelease = [](int x, int y) {
    CAssessmentWindow* w = Window(Id);
    if (!w) return;
    w->OnDrag(x, y, 0, 0, kDragEnd);
    w->EndResize(x, y);
  };
  in.onWheel = [](int delta) {
    if (CAssessmentWindow* w = Window(Id)) w->OnWheel(delta);
  };
  return in;
}

}  // namespace

void InstallAssessmentRouting() {
  g_panelInput[CASE_ASSESSMENT] = HandlersOf<CASE_ASSESSMENT>();
  g_panelInput[PROBLEM_ASSESSMENT] = HandlersOf<PROBLEM_ASSESSMENT>();
}

void RemoveAssessmentRouting() {
  g_panelInput[CASE_ASSESSMENT] = {};
  g_panelInput[PROBLEM_ASSESSMENT] = {};
}
