// The drag router and the release of the pressed label or panel: one owner
// per drag step, found through the press region or the capture.
#include "analysis/explorer.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "shell/bars/case_action_bar.h"
#include "shell/input/input_routing.h"
#include "shell/input/panel_routing.h"
#include "shell/view/main_view.h"
#include "shell/view/problem_labels.h"

namespace {

int PanelDragStep(CMainView& view, int32_t id, int dx, int dy) {
  return PanelDrag(view, id, view.lastMouse, dx, dy, kDragStep);
}

// The explorer, else the front card.
void ExplorerOrFrontCard(CMainView& view, int dx, int dy) {
  InputState& input = view.input;
  const mouse_msg& m = view.lastMouse;
  if (ExplorerIsOpen()) {
    OnExplorerDrag(input, m.x, m.y, dx, dy, kDragStep);
    return;
  }
  if (ShownCardCount() <= 0) return;
  if (CCaseView* top = TopCaseView()) top->OnDrag(input, m.x, m.y, dx, dy, kDragStep);
  if (input.scrollDrag == -1) PlaceCaseActionBar();
}

}  // namespace

void RouteDrag(CMainView& view, int dx, int dy) {
  InputState& input = view.input;
  const mouse_msg& m = view.lastMouse;
  const int32_t capture = input.dragRegion;
  if (capture == kDragNone) {
    if (input.pressRegion >= kRegionLabelBase) {
      DragPressedProblemLabel(input, m.x, m.y, dx, dy);
      return;
    }
    for (int i = 0; i < g_openPanels.count; ++i) {
      const int32_t id = g_openPanels.ids[i];
      if (id != input.pressRegion) continue;
      if (PanelDragStep(view, id, dx, dy) == 1) return;
      break;
    }
    ExplorerOrFrontCard(view, dx, dy);
    return;
  }
  if (capture >= kRegionLabelBase) {
    DragPressedProblemLabel(input, m.x, m.y, dx, dy);
    return;
  }
  if (capture >= kRegionCardBase || capture == REGION_EXPLORER) {
    ExplorerOrFrontCard(view, dx, dy);
    return;
  }
  // A panel captured the drag. When it was closed meanwhile (a peer's
  // change, say) the step would land on whatever panel is now in front:
  // drop it instead.
  if (FindOpenPanel(capture) != 0) return;
  PanelDragStep(view, capture, dx, dy);
}

void ReleasePressedPanel(CMainView& view, int x, int y) {
  InputState& input = view.input;
  if (input.pressRegion >= kRegionLabelBase) {
    ResetDragCapture(input);
    ReleasePressedProblemLabel(input);
    return;
  }
  for (int i = 0; i < g_openPanels.count; ++i) {
    const int32_t id = g_openPanels.ids[i];
    if (id != input.pressRegion) continue;
    const bool boardManagerAway = id == BOARD_MANAGER && g_currentFrame != 0;
    if (!boardManagerAway) {
      PanelRelease(view, id, x, y);
      if (id == BOARD_MANAGER) PanelDrag(view, id, view.lastMouse, x - view.leftPressX, y - view.leftPressY, kDragEnd);
    }
    if (id != BOARD_MANAGER) ResetDragCapture(input);
    return;
  }
}
