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
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/input/input_routing.h"
#include "shell/input/panel_routing.h"
#include "shell/view/main_view.h"
#include "shell/view/problem_labels.h"

namespace {

bool Inside(const PanelRecord& r, int x, int y) { return r.x0 < x && x < r.x1 && r.y0 < y && y < r.y1; }
bool IsPanelRegion(int32_t r) { return r >= 0 && r < kRegionCardBase; }

// The one-frame case jump armed by a board switch.
void StepCaseJump(InputState& input) {
  CaseJump& jump = g_caseJump;
  if (jump.boardStepCount <= 0) {
    jump.state = -1;
    jump.pending = 0;
    if (g_boardManager) g_boardManager->DrawBoardList();
    return;
  }
  const int slot = jump.target.slot;
  CCaseView* view = slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
  jump.boardStepCount = 0;
  if (!view) return;
  g_mainView->PanBoard(g_windowWidth / 2 - view->x - 116, g_windowHeight / 2 - view->y - 50);
  RaiseAndFocusAt(input, view->x + 1, view->y + 1);
}

void HoverCards(InputState& input, int x, int y) {
  if (IsPanelRegion(input.resizeRegion)) return;
  if (input.pressRegion == -1 && g_actionBarVisible == -1) return;
  for (int i = 0; i < g_caseViewCount; ++i) {
    const int slot = g_caseViewOrder[i];
    CCaseView* view = slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
    if (!view) continue;
    view->OnHover(input, 0, x, y);
    if (InsideRect(g_caseViewRects[slot], x, y)) return;
  }
}

}  // namespace

int IsOverOtherPanel(int x, int y) {
  for (int i = 0; i < g_openPanels.count; ++i) {
    const int32_t id = g_openPanels.ids[i];
    if (id != TIMELINE && id > 0 && id < kPanelRecordCount && Inside(g_panelTable[id], x, y)) return 0;
  }
  return -1;
}

void HoverPanels(InputState& input, int x, int y) {
  const bool overPanel = IsPanelRegion(input.dragRegion) || IsPanelRegion(input.hoverRegion);
  if (!overPanel) {
    if (RelationExplorerOpen()) {
      OnExplorerMouse(input, x, y);
      return;
    }
    if (IsCardRegion(input.dragRegion) || IsCardRegion(input.hoverRegion)) {
      HoverCards(input, x, y);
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
      if (g_currentFrame == 0) PanelMouse(input, id, under ? x : -1, under ? y : -1);
      found = found || under;
    } else if (id == TIMELINE) {
      if (IsOverOtherPanel(x, y) != -1) continue;
      PanelMouse(input, id, under ? x : -1, under ? y : -1);
      found = found || under;
    } else {
      PanelMouse(input, id, under ? x : -1, under ? y : -1);
      found = found || under;
    }
  }
  if (found) return;
  HoverCards(input, x, y);
}

int UpdateHover(InputState& input) {
  if (!g_mainView) return 0;
  const int x = g_mainView->lastMouse.x, y = g_mainView->lastMouse.y;
  if (input.viewLocked == 1) {
    if (g_newBoxType.load() != -1) NewBoxOnHover(input, x, y);
    TopBarOnMouse(input, input.leftDown, x, y);
    return 0;
  }
  if (g_boardLoadProgress >= 100.0f && g_caseJump.pending == 1 && g_caseJump.state == 1) StepCaseJump(input);
  else if (g_boardLoadProgress >= 100.0f) StepZoomAnimation();
  // The long-press item list is never opened: a long press is detected and
  // not acted on, so the list takes no place in this order.
  if (AutoMenuShown()) {
    AutoMenuOnMouse(input, x, y);
  } else if (g_newBoxType.load() != -1) {
    TopBarOnMouse(input, input.leftDown, x, y);
    NewBoxOnHover(input, x, y);
  } else if (g_renameBoxOpen.load() != 0) {
    TopBarOnMouse(input, input.leftDown, x, y);
    RenameBoxOnHover(input, x, y);
  } else if (ProblemPickerOpen()) {
    HitTestProblemPicker(input, x, y);
  } else if (input.dragRegion == kDragNone && g_mouseState != MouseState::BOX_DRAG &&
             g_mouseState != MouseState::PANNING) {
    if (input.hoverRegion == REGION_TOOL_BAR) ToolBarOnMouse(input, x, y);
    else if (input.hoverRegion == REGION_TOP_BAR)
      TopBarOnMouse(input, input.leftDown, x, y);
    if (g_boardLoadProgress >= 100.0f) HoverPanels(input, x, y);
    if (input.ctrlHeld == 1 && input.ctrlAltHeld == 0) {
      UpdateCasePreview(input, x, y);
    } else {
      input.ctrlHeld = 0;
      HideCasePreview(input);
    }
  }
  return 0;
}
