// The per-frame hover update: the board animations, then the last pointer
// position handed to the one component that owns it in the current modal
// state (a click there is input.leftReleased from the last mouse dispatch).
#include "analysis/explorer.h"
#include "board/cards/case_preview.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/cards/zoom_steps.h"
#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/panels/problem_picker.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "shell/bars/bar_panels.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/input/input_owner.h"
#include "shell/input/input_routing.h"
#include "shell/input/panel_routing.h"
#include "shell/view/main_view.h"
#include "shell/view/problem_labels.h"

namespace {

bool Inside(const PanelRecord& r, int x, int y) { return r.x0 < x && x < r.x1 && r.y0 < y && y < r.y1; }
bool IsPanelRegion(int32_t r) { return r >= 0 && r < kRegionCardBase; }

// The one-frame case jump armed by a board switch.
void StepCaseJump(CMainView& mainView) {
  CaseJump& jump = g_caseJump;
  if (jump.boardStepCount <= 0) {
    jump.state = -1;
    jump.pending = 0;
    if (g_boardManager) g_boardManager->DrawBoardList();
    return;
  }
  const int slot = jump.target.slot;
  CCaseView* card = CaseViewAt(slot);
  jump.boardStepCount = 0;
  if (!card) return;
  mainView.PanBoard(g_window.width / 2 - card->x - 116, g_window.height / 2 - card->y - 50);
  RaiseAndFocusAt(mainView.input, card->x + 1, card->y + 1);
}

void HoverCards(CMainView& mainView, int x, int y) {
  InputState& input = mainView.input;
  if (IsPanelRegion(input.resizeRegion)) return;
  if (input.pressRegion == -1 && g_actionBarVisible == -1) return;
  ForEachCaseViewInOrder([&](int slot, CCaseView& view) {
    view.OnHover(input, 0, x, y);
    return !InsideCaseViewRect(slot, x, y);
  });
}

// 0 when a panel other than the timeline lies under (x, y), else -1.
int IsOverOtherPanel(const CMainView& mainView, int x, int y) {
  for (int i = 0; i < g_openPanels.count; ++i) {
    const int32_t id = g_openPanels.ids[i];
    if (id != TIMELINE && id > 0 && id < kPanelRecordCount && Inside(g_panelTable[id], x, y)) return 0;
  }
  return -1;
}

void HoverPanels(CMainView& mainView, int x, int y) {
  InputState& input = mainView.input;
  const bool overPanel = IsPanelRegion(input.dragRegion) || IsPanelRegion(input.hoverRegion);
  if (!overPanel) {
    if (ExplorerIsOpen()) {
      OnExplorerMouse(input, x, y);
      return;
    }
    if (IsCardRegion(input.dragRegion) || IsCardRegion(input.hoverRegion)) {
      HoverCards(mainView, x, y);
      return;
    }
    if (HoverProblemLabels(input, x, y)) return;
  }
  bool found = false;
  for (int i = 0; i < g_openPanels.count; ++i) {
    const int32_t id = g_openPanels.ids[i];
    if (id <= 0 || id >= kPanelRecordCount) continue;
    const bool under = !found && Inside(g_panelTable[id], x, y);
    if (id == BOARD_MANAGER) {
      if (g_currentFrame == 0) PanelMouse(mainView, id, under ? x : -1, under ? y : -1);
      found = found || under;
    } else if (id == TIMELINE) {
      if (IsOverOtherPanel(mainView, x, y) != -1) continue;
      PanelMouse(mainView, id, under ? x : -1, under ? y : -1);
      found = found || under;
    } else {
      PanelMouse(mainView, id, under ? x : -1, under ? y : -1);
      found = found || under;
    }
  }
  if (found) return;
  HoverCards(mainView, x, y);
}

// A release is a click only for the piece its press fell on: a pan, a
// selection or a move that ends over a bar, a panel or another card clicks
// nothing there. Each piece's controls ask the same of their own areas.
void KeepClickOnPressedPiece(InputState& input, int x, int y) {
  if (input.leftReleased == 1 && HitTestRegion(input.pressX, input.pressY) != HitTestRegion(x, y))
    input.leftReleased = 0;
}

// The bars, the panels and the cards (or the explorer over them) under the
// pointer, unless a drag, a box drag or a pan holds the pointer.
void HoverBoard(CMainView& view, int x, int y) {
  InputState& input = view.input;
  KeepClickOnPressedPiece(input, x, y);
  if (input.dragRegion != kDragNone || view.mouseState == MouseState::BOX_DRAG ||
      view.mouseState == MouseState::PANNING)
    return;
  if (input.hoverRegion == REGION_TOOL_BAR) ToolBarOnMouse(input, x, y);
  else if (input.hoverRegion == REGION_TOP_BAR)
    TopBarOnMouse(input, input.leftDown, x, y);
  if (BoardLoadComplete()) HoverPanels(view, x, y);
  if (input.ctrlHeld == 1 && input.ctrlAltHeld == 0) {
    UpdateCasePreview(input, x, y);
  } else {
    input.ctrlHeld = 0;
    HideCasePreview(input);
  }
}

// The last pointer position handed to the one piece that owns it.
void RouteHover(CMainView& view, int x, int y) {
  InputState& input = view.input;
  if (DecideInputOwner(input) == InputOwner::LOCKED_VIEW) {
    if (NewBoxOpen()) NewBoxOnHover(input, x, y);
    TopBarOnMouse(input, input.leftDown, x, y);
    return;
  }
  if (BoardLoadComplete() && g_caseJump.pending == 1 && g_caseJump.state == 1) StepCaseJump(view);
  else if (BoardLoadComplete()) StepZoomAnimation();
  // The long-press item list is never opened: a long press is detected and
  // not acted on, so the list takes no place in this order. Asked after the
  // jump, which raises and focuses a card.
  switch (OwnerOfOpenPieces(input)) {
    case InputOwner::LOCKED_VIEW:
      break;
    case InputOwner::MENU:
      AutoMenuOnMouse(input, x, y);
      break;
    case InputOwner::NEW_BOX:
      TopBarOnMouse(input, input.leftDown, x, y);
      NewBoxOnHover(input, x, y);
      break;
    case InputOwner::RENAME_BOX:
      TopBarOnMouse(input, input.leftDown, x, y);
      RenameBoxOnHover(input, x, y);
      break;
    case InputOwner::PROBLEM_PICKER:
      HitTestProblemPicker(input, x, y);
      break;
    case InputOwner::LINK_DRAG:
    case InputOwner::MARKER_MODE:
    case InputOwner::EXPLORER:
    case InputOwner::BOARD:
      HoverBoard(view, x, y);
      break;
  }
}

}  // namespace

int UpdateHover(CMainView& view) {
  const int x = view.lastMouse.x, y = view.lastMouse.y;
  RouteHover(view, x, y);
  // After the route: the bars' own hover handling may have run with the
  // last position seen inside the window.
  BarsFollowPointer(x, y);
  return 0;
}
