/*
 * Routes key, Esc, hover, drag, release and wheel input to the floating panel named by a PanelId,
 * with one switch for each kind of input. Each case first checks that the panel's global object
 * exists and otherwise does nothing. The assessment windows must also be open. Ids a switch does
 * not list fall to a default that ignores the input. Panels differ in the pointer they receive:
 * some get raw x and y, and others get a PointerFrame built from view.input.
 */
#include "shell/input/panel_routing.h"

#include "analysis/assessment_window.h"
#include "assistant/ask_panel.h"
#include "assistant/assistant_window.h"
#include "assistant/report_panel.h"
#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "shell/bars/about_panel.h"
#include "shell/bars/update_notice.h"
#include "shell/view/assistant_panels.h"
#include "shell/view/board_panels.h"
#include "shell/view/main_view.h"
#include "shell/view/peer_list_view.h"

namespace {

// The pointer as a panel's controls see it; (-1, -1) is a pointer away from
// the panel, which only clears its hover.
PointerFrame Pointer(const InputState& input, int x, int y) {
  // Only x is tested, so any pointer with x equal to -1 counts as away from the panel whatever y
  // is, and the panel has its hover cleared instead of being hit-tested.
  return x == -1 ? PointerFrame::Elsewhere() : PointerAt(input, x, y);
}

// The assessment window of a PanelId, null when it is not made or not open.
CAssessmentWindow* Assessment(int32_t id) {
  // Any id other than CASE_ASSESSMENT selects the problem window, so callers pass only the two
  // assessment ids. A window that exists but is closed counts as absent and gets no input.
  CAssessmentWindow* w = id == CASE_ASSESSMENT ? g_caseAssessment : g_problemAssessment;
  return w && w->open ? w : nullptr;
}

}  // namespace

void PanelKey(CMainView& view, int32_t id, KeyCode key) {
  InputState& input = view.input;
  // Only the search, Ask and Report panels and the two assessment windows take keys; a key for any
  // other front panel is dropped here.
  switch (id) {
    case SEARCH:
      if (g_searchPanel) g_searchPanel->OnKey(input, key);
      return;
    case ASK:
      if (g_askPanel) g_askPanel->OnKey(input, key);
      return;
    case REPORT:
      if (g_reportPanel) g_reportPanel->OnKey(key);
      return;
    case CASE_ASSESSMENT:
    case PROBLEM_ASSESSMENT:
      if (CAssessmentWindow* w = Assessment(id)) w->OnKey(input, key);
      return;
    default:
      return;
  }
}

void PanelEscClose(int32_t id) {
  // Panels not listed here, such as the search panel or the assessment windows, have no Esc hook
  // of their own.
  switch (id) {
    case ABOUT:
      AboutOnEscClose();
      return;
    case UPDATE_NOTICE:
      UpdateNoticeOnEscClose();
      return;
    case RIGHT_BAR:
      RightBarOnEscClose();
      return;
    case PEER_LIST:
      PeerListOnEscClose();
      return;
    case ASSISTANT:
      AssistantOnEscClose();
      return;
    default:
      return;
  }
}

void PanelMouse(CMainView& view, int32_t id, int x, int y) {
  InputState& input = view.input;
  // The board manager and right bar always get PointerAt, so they never receive the Elsewhere
  // frame. The peer list, assistant, Ask, Report and assessment windows go through Pointer, while
  // search, timeline, About and the update notice take raw x and y.
  switch (id) {
    case BOARD_MANAGER:
      if (g_boardManager) g_boardManager->OnMouse(input, PointerAt(input, x, y));
      return;
    case RIGHT_BAR:
      if (g_rightBar) g_rightBar->OnMouse(PointerAt(input, x, y));
      return;
    case SEARCH:
      if (g_searchPanel) g_searchPanel->OnMouse(input, x, y);
      return;
    case TIMELINE:
      if (g_timelinePanel) g_timelinePanel->OnHover(x, y);
      return;
    case ABOUT:
      AboutOnMouse(input, x, y);
      return;
    case UPDATE_NOTICE:
      UpdateNoticeOnMouse(input, x, y);
      return;
    case PEER_LIST:
      PeerListOnMouse(input, Pointer(input, x, y));
      return;
    case ASSISTANT:
      if (!g_assistantWindow) return;
      g_assistantWindow->OnMouse(input, Pointer(input, x, y));
      return;
    case ASK:
      if (g_askPanel) g_askPanel->OnMouse(Pointer(input, x, y));
      return;
    case REPORT:
      if (g_reportPanel) g_reportPanel->OnHover(Pointer(input, x, y));
      return;
    case CASE_ASSESSMENT:
    case PROBLEM_ASSESSMENT:
      if (CAssessmentWindow* w = Assessment(id)) w->OnMouse(input, Pointer(input, x, y));
      return;
    default:
      return;
  }
}

int PanelDrag(CMainView& view, int32_t id, const mouse_msg& m, int dx, int dy, DragEvent event) {
  InputState& input = view.input;
  // Boolean handlers are folded to 1 or 0, while the About, update notice, peer list and window
  // handlers return their int unchanged. The board manager and right bar see only dy, and the
  // timeline only dx.
  switch (id) {
    case BOARD_MANAGER:
      return g_boardManager && g_boardManager->OnDrag(input, m.x, m.y, dy, event) ? 1 : 0;
    case RIGHT_BAR:
      return g_rightBar && g_rightBar->OnDrag(input, m.x, m.y, dy, event) ? 1 : 0;
    case SEARCH:
      return g_searchPanel && g_searchPanel->OnDrag(input, m.x, m.y, dx, dy, event) ? 1 : 0;
    case TIMELINE:
      return g_timelinePanel && g_timelinePanel->OnDrag(input, m.x, m.y, dx, event) ? 1 : 0;
    case ABOUT:
      return AboutOnDrag(input, m.x, m.y, dx, dy, event);
    case UPDATE_NOTICE:
      return UpdateNoticeOnDrag(input, m.x, m.y, dx, dy, event);
    case PEER_LIST:
      return PeerListOnDrag(input, m, dx, dy, event);
    case ASSISTANT:
      return g_assistantWindow ? g_assistantWindow->OnDrag(input, m.x, m.y, dx, dy, event) : 0;
    case ASK:
      return g_askPanel ? g_askPanel->OnDrag(input, m.x, m.y, dx, dy, event) : 0;
    case REPORT:
      return g_reportPanel ? g_reportPanel->OnDrag(input, m.x, m.y, dx, dy, event) : 0;
    case CASE_ASSESSMENT:
    case PROBLEM_ASSESSMENT: {
      CAssessmentWindow* w = Assessment(id);
      return w ? w->OnDrag(input, m.x, m.y, dx, dy, event) : 0;
    }
    default:
      return 0;
  }
}

void PanelRelease(CMainView& view, int32_t id, int x, int y) {
  InputState& input = view.input;
  // A release ends the gesture differently per panel. The board manager takes it as a click at y,
  // the timeline and assistant end their drag through OnDrag with kDragEnd and no movement, and
  // Ask and Report take it as a click at (x, y).
  switch (id) {
    case BOARD_MANAGER:
      if (g_boardManager) g_boardManager->OnClick(input, y);
      return;
    case RIGHT_BAR:
      if (g_rightBar) g_rightBar->OnRelease(input);
      return;
    case SEARCH:
      if (g_searchPanel) g_searchPanel->OnRelease(input);
      return;
    case TIMELINE:
      if (g_timelinePanel) g_timelinePanel->OnDrag(input, x, y, 0, kDragEnd);
      return;
    case ABOUT:
      AboutOnRelease(input, x, y);
      return;
    case UPDATE_NOTICE:
      UpdateNoticeEndDrag(input);
      return;
    case PEER_LIST:
      PeerListOnRelease(x, y);
      return;
    case ASSISTANT:
      if (g_assistantWindow) g_assistantWindow->OnDrag(input, x, y, 0, 0, kDragEnd);
      return;
    case ASK:
      if (g_askPanel) g_askPanel->OnClick(x, y);
      return;
    case REPORT:
      if (g_reportPanel) g_reportPanel->OnClick(x, y);
      return;
    case CASE_ASSESSMENT:
    case PROBLEM_ASSESSMENT:
      if (CAssessmentWindow* w = Assessment(id)) {
        // Both the move and the resize are ended on each release, the drag first, because nothing
        // passed here says which of the two the press began.
        w->OnDrag(input, x, y, 0, 0, kDragEnd);
        w->EndResize(input, x, y);
      }
      return;
    default:
      return;
  }
}

void PanelWheel(CMainView& view, int32_t id, int delta) {
  InputState& input = view.input;
  // The About panel and update notice are not listed, so a wheel over them is ignored. The board
  // manager, right bar and search panel get delta with a second argument of 0.
  switch (id) {
    case BOARD_MANAGER:
      if (g_boardManager) g_boardManager->OnWheel(delta, 0);
      return;
    case RIGHT_BAR:
      if (g_rightBar) g_rightBar->OnWheel(delta, 0);
      return;
    case SEARCH:
      if (g_searchPanel) g_searchPanel->OnWheel(delta, 0);
      return;
    case TIMELINE:
      if (g_timelinePanel) g_timelinePanel->OnWheel(delta);
      return;
    case PEER_LIST:
      PeerListOnWheel(delta);
      return;
    case ASSISTANT:
      if (g_assistantWindow) g_assistantWindow->Scroll(delta);
      return;
    case ASK:
      if (g_askPanel) g_askPanel->OnWheel(input, delta);
      return;
    case REPORT:
      if (g_reportPanel) g_reportPanel->OnWheel(input, delta);
      return;
    case CASE_ASSESSMENT:
    case PROBLEM_ASSESSMENT:
      if (CAssessmentWindow* w = Assessment(id)) w->OnWheel(delta);
      return;
    default:
      return;
  }
}
