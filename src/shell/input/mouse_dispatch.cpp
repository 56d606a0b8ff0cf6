// The mouse dispatcher: every mouse message queued since the last frame,
// routed by the region under the previous frame's last message (a right
// button message by the region under its own point). It keeps the view's
// MouseState; a left press wakes the view's long press, a release resets it.
// Each handler switches on DecideInputOwner (input_owner.h); a pan, a window
// drag or a grip resize under way keeps its gesture whatever opened since.
#include <algorithm>
#include <cstdlib>

#include "analysis/explorer.h"
#include "board/body/body_mouse.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/draw_order.h"
#include "board/cards/marker_boxes.h"
#include "board/cards/shown_cards.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/link_drag.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/panels/panel_stack.h"
#include "board/panels/problem_picker.h"
#include "board/panels/right_bar.h"
#include "board/state/app_state.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_set.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/frame_loop.h"
#include "shell/input/input_owner.h"
#include "shell/input/input_routing.h"
#include "shell/input/panel_routing.h"
#include "shell/view/board_panels.h"
#include "shell/view/main_view.h"
#include "storage/object_key.h"
#include "storage/workspace_header.h"

namespace {

constexpr int kTopBarButtonsWidth = 318;
constexpr int kCardTitleStrip = 30;


void SwitchMarkerModeOff(InputState& input) {
  const int slot = input.markerMode.slot;
  input.markerMode = MarkerMode{};
  if (CCaseView* view = CaseViewAt(slot)) {
    view->buttonToggles[10] = 0;
    view->buttonToggles[11] = 0;
  }
}

void DropPressedBarButtons(InputState& input) {
  if (AutoMenuOfTopBar()) TopBarOnMouse(input, 0, -1, -1);
  ToolBarOnMouse(input, -1, -1);
}

// ---- D. Ctrl+click selection ----
void ToggleMultiSelect(MultiSelect& m, int slot) {
  const CCaseView* view = CaseViewAt(slot);
  if (!view) return;
  const uint64_t key = static_cast<uint64_t>(view->timeKey);
  for (int i = 0; i < MultiSelect::kCapacity; ++i) {
    if (m.keys[i] != key || i >= m.count) continue;
    for (int j = i; j + 1 < MultiSelect::kCapacity; ++j) {
      m.keys[j] = m.keys[j + 1];
      m.slots[j] = m.slots[j + 1];
    }
    m.keys[MultiSelect::kCapacity - 1] = 0;
    m.slots[MultiSelect::kCapacity - 1] = 0;
    --m.count;
    return;
  }
  m.keys[m.count] = key;
  m.slots[m.count] = slot;
  ++m.count;
}

// ---- C. double click ----
void DoubleClick(CMainView& mainView, const mouse_msg& m) {
  InputState& input = mainView.input;
  const int32_t press = input.pressRegion;
  if (press == REGION_TOP_BAR && input.hoverRegion == REGION_TOP_BAR) {
    TopBarDoubleClick();
  } else if (press == RIGHT_BAR && input.hoverRegion == press) {
    // The first click's release, when it came in this frame, is a click at
    // the second press's point.
    PointerFrame p = PointerAt(input, m.x, m.y);
    p.held = false;
    if (g_rightBar) g_rightBar->OnMouse(p);
    input.leftReleased = 0;
    input.leftDown = 0;
  } else if (press == BOARD_MANAGER && input.hoverRegion == press) {
    if (g_currentFrame != 0) return;
    if (g_boardManager) g_boardManager->OnMouse(input, PointerAt(input, m.x, m.y));
    input.leftReleased = 0;
    input.leftDown = 0;
  } else if (IsCardRegion(press) && BoardAtZoomOne()) {
    const int slot = press - kRegionCardBase;
    CCaseView* view = CaseViewAt(slot);
    if (!view) return;
    const bool inTitle = view->x < m.x && m.x < view->x + view->FormWidth() && view->y < m.y &&
                         m.y < view->y + kCardTitleStrip;
    switch (view->Form()) {
      case FORM_TITLE: view->SwitchToNote(); break;
      case FORM_NOTE:
        if (inTitle) view->SwitchToTitle();
        else ShowImageLineAt(*view, m.x, m.y);
        break;
      default:
        if (inTitle) view->SwitchToTitle();
        else view->SwitchToNote();
        break;
    }
    ShowCaseActionBar(press);
    return;
  } else {
    return;
  }
  input.leftReleased = 0;
  input.leftDown = 0;
}

// The grip's size limited to the minimum and the usable display area.
void ClampWindowSize(int* width, int* height) {
  int32_t areaW = 0, areaH = 0;
  GetWorkAreaSize(&areaW, &areaH);
  const int maxW = std::max(kMinWindowWidth, static_cast<int>(areaW));
  const int maxH = std::max(kMinWindowHeight, static_cast<int>(areaH));
  *width = std::clamp(*width, kMinWindowWidth, maxW);
  *height = std::clamp(*height, kMinWindowHeight, maxH);
}

// Stores the size in the header and the window's placement and asks for a
// relayout.
void ApplyWindowSize(CMainView& view, int width, int height) {
  EditWorkspaceHeader([width, height](WorkspaceHeader& h) {
    h.windowWidth = static_cast<uint16_t>(width);
    h.windowHeight = static_cast<uint16_t>(height);
  });
  g_window.width = static_cast<uint16_t>(width);
  g_window.height = static_cast<uint16_t>(height);
  g_window.keepPosition = -1;
  g_appState = RELAYOUT;
}

// ---- B. left press; false ends the call ----
bool LeftPress(CMainView& view, const mouse_msg& m) {
  InputState& input = view.input;
  view.leftPressX = m.x;
  view.leftPressY = m.y;
  input.pressX = m.x;
  input.pressY = m.y;
  view.dispatch.pressRing[++view.dispatch.pressRingAt] = input.hoverRegion;
  view.dispatch.pressOnFreeStrip =
      input.hoverRegion == REGION_TOP_BAR && 0 < m.x && m.x < g_window.width - kTopBarButtonsWidth;
  input.leftDown = 1;
  input.rightDown = 0;
  mousepos(&view.dispatch.pressX, &view.dispatch.pressY);
  if (input.ctrlHeld && input.hoverRegion >= kRegionCardBase && input.hoverRegion < 200 &&
      view.multiSelect.count < MultiSelect::kCapacity) {
    ToggleMultiSelect(view.multiSelect, input.hoverRegion - kRegionCardBase);
    return false;
  }
  if (view.dispatch.doubleClickPhase == -1) {
    view.dispatch.doubleClickPhase = 0;
    view.dispatch.firstClickTick = GetTickCount();
  } else {
    view.dispatch.doubleClickPhase = -1;
    view.dispatch.secondClickTick = GetTickCount();
  }
  const uint32_t a = view.dispatch.firstClickTick, b = view.dispatch.secondClickTick;
  const uint32_t interval = a > b ? a - b : b - a;
  const InputOwner owner = OwnerOfOpenPieces(input);
  const bool menuOrBox = owner == InputOwner::MENU || owner == InputOwner::NEW_BOX;
  if (!menuOrBox && interval < kDoubleClickMs) {
    DoubleClick(view, m);
    return false;
  }
  view.mouseState = MouseState::LEFT_PRESSED;
  view.hoverDwell.WakeHoverDwell();
  if (menuOrBox || owner == InputOwner::RENAME_BOX) return true;
  // A link drag (the picker's too) and marker mode take the release.
  const InputOwner below = OwnerBelowThePicker(input);
  if (below == InputOwner::LINK_DRAG || below == InputOwner::MARKER_MODE) return false;
  input.pressRegion = input.hoverRegion;
  if (input.pressRegion >= 0) RaiseAndFocusAt(input, m.x, m.y);
  if (input.pressRegion == REGION_EMPTY_BOARD) g_cardSelected = -1;
  return true;
}

// ---- E. left release; false ends the call ----
// The window drag or grip resize the release ends, and the card a pan or a
// box drag started on.
void EndLeftGesture(CMainView& view, const mouse_msg& m) {
  InputState& input = view.input;
  if (input.dragRegion == kDragWindow) {
    input.dragRegion = kDragNone;
    ClearAnimationMode();
  } else if (input.dragRegion == kDragGrip) {
    int w = view.gripDragDx + m.x, h = view.gripDragDy + m.y;
    ClampWindowSize(&w, &h);
    input.dragRegion = kDragNone;
    ApplyWindowSize(view, w, h);
    g_appState = RESTART_WINDOW;
    LayoutPanelsAfterGrip();
    view.StretchBackdrop();
    ClearAnimationMode();
  } else if (view.mouseState == MouseState::DRAGGING) {
    ClearAnimationMode();
  }
  if (view.mouseState == MouseState::PANNING ||
      (view.mouseState == MouseState::BOX_DRAG && IsCardRegion(input.pressRegion)))
    ClearAnimationMode();
  if (view.mouseState == MouseState::PANNING ||
      (view.mouseState == MouseState::BOX_DRAG && input.pressRegion == -1)) {
    const int32_t previous = view.dispatch.pressRing[static_cast<uint8_t>(view.dispatch.pressRingAt - 1)];
    if (IsCardRegion(previous)) {
      view.dispatch.pressRing[view.dispatch.pressRingAt] = previous;
      input.pressRegion = kRegionCardBase;
      g_cardSelected = kRegionCardBase;
    }
  }
}

// The release on the board: the pressed panel's release step, then the
// explorer or the cards. The explorer is asked after the panel's step, whose
// button may have opened it.
bool ReleaseOnBoard(CMainView& view, const mouse_msg& m) {
  InputState& input = view.input;
  if (input.pressRegion != -1) ReleasePressedPanel(view, m.x, m.y);
  if (!BoardLoadComplete()) return false;
  input.dragRegion = kDragNone;
  if (ExplorerIsOpen()) {
    ResetDragCapture(input);
    OnExplorerDrag(input, view.lastMouse.x, view.lastMouse.y, 0, 0, kDragEnd);
    return true;
  }
  if (input.pressRegion != -1 && ShownCardCount() > 0) {
    ForEachCaseViewInOrder([](int, CCaseView& v) {
      v.moveState = 0;
      v.CommitDragPosition();
      return true;
    });
    if (CCaseView* top = TopCaseView()) top->OnRelease(input, 0, m.x, m.y);
  }
  return true;
}

bool LeftRelease(CMainView& view, const mouse_msg& m) {
  InputState& input = view.input;
  input.leftDown = 0;
  input.rightDown = 0;
  input.leftReleased = 1;
  view.hoverDwell.ResetDwell();
  EndLeftGesture(view, m);
  view.mouseState = MouseState::LEFT_RELEASED;
  view.dispatch.windowDrag = -1;
  switch (OwnerOfOpenPieces(input)) {
    case InputOwner::MENU:
      ClearAnimationMode();
      return true;
    case InputOwner::NEW_BOX:  // the locked view's unlock box too
      input.dragRegion = kDragNone;
      NewBoxOnRelease(PointerAt(input, m.x, m.y));
      return true;
    case InputOwner::RENAME_BOX:
      input.dragRegion = kDragNone;
      RenameBoxOnRelease();
      return true;
    case InputOwner::PROBLEM_PICKER:
      return true;
    case InputOwner::LINK_DRAG:
      view.linkLabel.releaseX = view.lastMouse.x;
      view.linkLabel.releaseY = view.lastMouse.y;
      DropLinkDrag(input, view.linkLabel);
      if (BoardLoadComplete())
        ForEachCaseViewInOrder([](int, CCaseView& v) {
          v.UpdatePageScroll(1);
          return true;
        });
      return true;
    case InputOwner::MARKER_MODE:
      MarkerClick(input, m.x, m.y);
      if (input.ctrlHeld) return false;
      SwitchMarkerModeOff(input);
      return true;
    case InputOwner::EXPLORER:
    case InputOwner::BOARD:
      return ReleaseOnBoard(view, m);
    case InputOwner::LOCKED_VIEW:
      break;  // the open pieces' owner: the lock is not one of them
  }
  return true;
}

void PanStep(CMainView& view, const mouse_msg& m) {
  if (view.mouseState == MouseState::TOOL_BAR_DRAG) return;
  view.mouseState = MouseState::PANNING;
  CloseAutoMenu(view.input);
  if (RenameBoxOpen()) return;
  SetAnimationMode(ANIM_PANNING);
  view.PanBoard(m.x - view.leftPressX, m.y - view.leftPressY);
  view.leftPressX = m.x;
  view.leftPressY = m.y;
}

bool BoxOrDragState(const CMainView& view) {
  const MouseState state = view.mouseState;
  return state == MouseState::BOX_DRAG || state == MouseState::DRAGGING || state == MouseState::TOOL_BAR_DRAG;
}

// A window-drag step: the window follows once the frame's messages are in.
void MoveWindowByDrag(CMainView& view) { view.dispatch.windowMoveDue = true; }

// The window dragged by its top bar, whoever takes the input: true when the
// step was the window's.
bool TopBarDragStep(CMainView& view) {
  InputState& input = view.input;
  if (input.hoverRegion != REGION_TOP_BAR && view.dispatch.windowDrag != 0) return false;
  if (BoxOrDragState(view) || view.mouseState == MouseState::GRIP_RESIZE || input.dragRegion == kDragGrip)
    return false;
  if (view.dispatch.windowDrag == 0) {
    view.mouseState = MouseState::WINDOW_DRAG;
    MoveWindowByDrag(view);
  } else if (view.dispatch.pressOnFreeStrip) {
    view.dispatch.windowDrag = 0;
    input.dragRegion = kDragWindow;
    view.mouseState = MouseState::WINDOW_DRAG;
    SetAnimationMode(ANIM_WINDOW_DRAG);
    MoveWindowByDrag(view);
  }
  return true;
}

// The window resized by its grip: true when the step was the grip's.
bool GripDragStep(CMainView& view, const mouse_msg& m) {
  InputState& input = view.input;
  const bool gripCaptured = input.dragRegion == kDragGrip;
  if ((input.hoverRegion != REGION_RESIZE_GRIP && !gripCaptured) || view.dispatch.windowDrag == 0 ||
      BoxOrDragState(view))
    return false;
  if (!gripCaptured) {
    input.dragRegion = kDragGrip;
    view.mouseState = MouseState::GRIP_RESIZE;
    SetAnimationMode(ANIM_GRIP_RESIZE);
    // The corner keeps its offset from the point of the press, so the
    // first step's movement is not lost (a single fast step would
    // otherwise leave the size unchanged).
    view.gripDragDx = g_window.width - view.leftPressX;
    view.gripDragDy = g_window.height - view.leftPressY;
  } else if (m.x == view.leftPressX && m.y == view.leftPressY) {
    return true;
  }
  int w = view.gripDragDx + m.x, h = view.gripDragDy + m.y;
  ClampWindowSize(&w, &h);
  ApplyWindowSize(view, w, h);
  view.leftPressX = m.x;
  view.leftPressY = m.y;
  return true;
}

// A drag handed to a card or a panel stays theirs for the rest of the
// gesture when the pointer runs ahead onto the empty board: a card's corner
// pulled outward, a board manager row dragged off the panel. True when the
// step panned the board instead.
bool EmptyBoardPanStep(CMainView& view, const mouse_msg& m) {
  const InputState& input = view.input;
  if (input.hoverRegion != REGION_EMPTY_BOARD || input.dragRegion == kDragGrip || input.resizing ||
      input.cardResizing || view.mouseState == MouseState::DRAGGING || input.scrollDrag != -1 ||
      input.thumbDrag || input.textSelectDrag)
    return false;
  PanStep(view, m);
  return true;
}

// A left drag step on the board: the tool bar, the navigator, else the
// pressed panel, label, card or the explorer.
bool DragOnBoard(CMainView& view, const mouse_msg& m) {
  const InputState& input = view.input;
  if (view.mouseState == MouseState::TOOL_BAR_DRAG ||
      (input.hoverRegion == REGION_TOOL_BAR && view.mouseState != MouseState::DRAGGING)) {
    view.mouseState = MouseState::TOOL_BAR_DRAG;
    view.leftPressX = m.x;
    view.leftPressY = m.y;
    return true;
  }
  view.mouseState = MouseState::DRAGGING;
  if (NavigatorContains(m.x, m.y)) return true;
  SetAnimationMode(ANIM_DRAGGING);
  RouteDrag(view, m.x - view.leftPressX, m.y - view.leftPressY);
  view.leftPressX = m.x;
  view.leftPressY = m.y;
  return true;
}

// ---- F. move with the left button held; false ends the call ----
// A pan, a window drag or a grip resize holds the gesture whatever was
// opened since; the rest goes to the owner of the input.
bool LeftDragStep(CMainView& view, const mouse_msg& m) {
  InputState& input = view.input;
  if (input.mouseX == view.dispatch.pressX && input.mouseY == view.dispatch.pressY) return false;
  const InputOwner owner = DecideInputOwner(input);
  if (view.mouseState == MouseState::PANNING) {
    if (owner != InputOwner::LOCKED_VIEW) PanStep(view, m);
    return true;
  }
  if (TopBarDragStep(view)) return true;
  if (owner == InputOwner::LOCKED_VIEW) {
    // The unlock box may still be moved; nothing of the board moves.
    if (NewBoxOpen()) {
      view.mouseState = MouseState::BOX_DRAG;
      NewBoxOnDrag(input, m.x, m.y, kDragStep);
    }
    return true;
  }
  if (GripDragStep(view, m)) return true;
  if (owner != InputOwner::NEW_BOX && EmptyBoardPanStep(view, m)) return true;
  switch (owner) {
    case InputOwner::MENU:
      return true;
    case InputOwner::NEW_BOX:
      view.mouseState = MouseState::BOX_DRAG;
      NewBoxOnDrag(input, m.x, m.y, kDragStep);
      return true;
    case InputOwner::RENAME_BOX:
      view.mouseState = MouseState::BOX_DRAG;
      RenameBoxOnDrag(m.x, m.y, kDragStep);
      return true;
    default:
      return DragOnBoard(view, m);
  }
}

// A move with the right button held pans the board until the release,
// except over the explorer and the assessment windows, which keep it.
void RightDragStep(CMainView& view, const mouse_msg& m) {
  const InputState& input = view.input;
  const InputOwner owner = DecideInputOwner(input);
  if (owner == InputOwner::LOCKED_VIEW || owner == InputOwner::MENU) return;
  const int32_t region = input.hoverRegion;
  if (view.dispatch.windowDrag == 0 || region == REGION_EXPLORER || region == CASE_ASSESSMENT ||
      region == PROBLEM_ASSESSMENT)
    return;
  view.mouseState = MouseState::RIGHT_PANNING;
  SetAnimationMode(ANIM_PANNING);
  // Over an open box the board stays where it is.
  if (owner == InputOwner::NEW_BOX || owner == InputOwner::RENAME_BOX) return;
  view.PanBoard(m.x - view.rightPressX, m.y - view.rightPressY);
  view.rightPressX = m.x;
  view.rightPressY = m.y;
}

bool Move(CMainView& view, const mouse_msg& m) {
  if (view.input.leftDown == 1) return LeftDragStep(view, m);
  if (view.input.rightDown == 1) RightDragStep(view, m);
  return true;
}

void OpenMenuHere(CMainView& view, const mouse_msg& m) {
  const InputState& input = view.input;
  SetAnimationMode(ANIM_MENU_OPEN);
  g_boardView.rightClickX = input.mouseX;
  g_boardView.rightClickY = input.mouseY;
  OpenAutoMenu(input.hoverRegion, m.x, m.y);
  view.mouseState = MouseState::RIGHT_RELEASED;
}

// ---- G. right button; false ends the call ----
// A right press cancels the problem pick, a link drag or marker mode; it
// reaches them also behind the locked view.
bool RightPress(CMainView& view, const mouse_msg& m) {
  InputState& input = view.input;
  input.leftDown = 0;
  input.rightDown = 1;
  view.panPressOriginX = g_boardView.originX;
  view.panPressOriginY = g_boardView.originY;
  view.rightPressX = m.x;
  view.rightPressY = m.y;
  switch (OwnerOfOpenPieces(input)) {
    case InputOwner::PROBLEM_PICKER:
      CloseProblemPicker();
      [[fallthrough]];
    case InputOwner::LINK_DRAG:
      CancelLinkDrag();
      view.mouseState = MouseState::LINK_CANCELLED;
      return false;
    case InputOwner::MARKER_MODE:
      SwitchMarkerModeOff(input);
      view.mouseState = MouseState::LINK_CANCELLED;
      return false;
    default:
      view.mouseState = MouseState::RIGHT_PRESSED;
      return true;
  }
}

// A right release while the menu is shown: inside it the menu stays, else
// it opens again for what lies under the release.
void RightReleaseOverMenu(CMainView& view, const mouse_msg& m) {
  InputState& input = view.input;
  view.mouseState = MouseState::IDLE;
  input.leftReleased = 0;
  DropPressedBarButtons(input);
  if (AutoMenuContains(m.x, m.y)) {
    view.mouseState = MouseState::RIGHT_RELEASED;
    return;
  }
  CloseAutoMenu(input);
  UpdateHover(view);
  OpenMenuHere(view, m);
}

bool RightRelease(CMainView& view, const mouse_msg& m) {
  InputState& input = view.input;
  input.leftDown = 0;
  input.rightDown = 0;
  input.rightReleased = 1;
  if (view.mouseState == MouseState::RIGHT_PANNING) {
    ClearAnimationMode();
    // The right-drag pan is temporary: back to the origin of the press.
    view.PanBoard(view.panPressOriginX - g_boardView.originX,
                  view.panPressOriginY - g_boardView.originY);
  }
  if (view.mouseState == MouseState::LINK_CANCELLED) {
    view.mouseState = MouseState::RIGHT_RELEASED;
    return false;
  }
  switch (DecideInputOwner(input)) {
    case InputOwner::LOCKED_VIEW:
      if (NewBoxOpen()) view.mouseState = MouseState::RIGHT_RELEASED;
      return true;
    case InputOwner::MENU:
      RightReleaseOverMenu(view, m);
      return true;
    case InputOwner::NEW_BOX:
    case InputOwner::RENAME_BOX:
      view.mouseState = MouseState::RIGHT_RELEASED;
      return true;
    case InputOwner::PROBLEM_PICKER:
    case InputOwner::LINK_DRAG:
      CancelLinkDrag();
      break;
    case InputOwner::MARKER_MODE:
      SwitchMarkerModeOff(input);
      break;
    case InputOwner::EXPLORER:
    case InputOwner::BOARD:
      break;
  }
  if (view.mouseState == MouseState::PANNING || view.mouseState == MouseState::RIGHT_PANNING) {
    view.mouseState = MouseState::RIGHT_RELEASED;
    return true;
  }
  OpenMenuHere(view, m);
  return true;
}

bool RightButton(CMainView& view, const mouse_msg& m) {
  // The menu is for what lies under the click, also when the pointer moved
  // there in the same frame.
  view.input.hoverRegion = HitTestRegion(m.x, m.y);
  return m.is_down() ? RightPress(view, m) : RightRelease(view, m);
}

// ---- H. wheel ----
void Wheel(CMainView& view, const mouse_msg& m) {
  InputState& input = view.input;
  view.mouseState = MouseState::WHEELED;
  switch (DecideInputOwner(input)) {
    case InputOwner::LOCKED_VIEW:
      return;
    case InputOwner::NEW_BOX:
      // Over an open box with no card selected the wheel zooms the board.
      if (g_cardSelected == -1) {
        ZoomStepAndTell(m.wheel);
        return;
      }
      break;
    default:
      break;
  }
  const int32_t region = input.hoverRegion;
  if (region == REGION_EMPTY_BOARD) {
    ZoomStepAndTell(m.wheel);
  } else if (IsCardRegion(region) && ShownCardCount() > 0) {
    const int slot = region - kRegionCardBase;
    CCaseView* card = CaseViewAt(slot);
    if (!card) return;
    card->OnWheel(m.wheel, -1, -1);
    if (!card->IsTopCard()) card->RenderPage(1);
  } else if (region > 0 && region < kPanelRecordCount && FindOpenPanel(region) >= 0) {
    if (region == BOARD_MANAGER && g_currentFrame != 0) return;
    PanelWheel(view, region, m.wheel);
  }
}

// Every message of the frame is taken (a press whose release came with it
// leaves the release for the next frame).
void TakeMouseMessages(CMainView& view) {
  InputState& input = view.input;
  input.leftReleased = 0;
  input.rightReleased = 0;
  mousepos(&input.mouseX, &input.mouseY);
  input.hoverRegion = HitTestRegion(view.lastMouse.x, view.lastMouse.y);
  bool pressed = false;
  mouse_msg m;
  while (peekmouse(&m)) {
    // A release that came with its press waits for the next frame, so the
    // hover pass in between sees the button held: a click shorter than a
    // frame acts as a slower one does (rows that act on the press, buttons
    // that act on the release under the pointer's new region).
    if (pressed && m.is_left() && m.is_up()) return;
    getmouse();
    view.lastMouse = m;
    bool next = true;
    if (m.is_left() && m.is_down()) next = pressed = LeftPress(view, m);
    else if (m.is_left() && m.is_up()) next = LeftRelease(view, m);
    else if (m.is_right() && (m.is_down() || m.is_up()) && view.dispatch.windowDrag == -1) next = RightButton(view, m);
    else if (m.is_move()) next = Move(view, m);
    else if (m.is_wheel() && view.dispatch.windowDrag == -1) Wheel(view, m);
    if (!next) return;
  }
}

}  // namespace

void DispatchMouse(CMainView& view) {
  TakeMouseMessages(view);
  // A drag moves the window once a frame, however many moves the frame
  // brought (a quick hand sends one every few tens of pixels, a slow one
  // dozens a frame), and the last of a drag too, so that it ends under the
  // hand. The press point goes under the pointer: until the window manager
  // grants the last move, the messages still count from the old place, and
  // adding their steps up would send the window off the screen.
  if (!view.dispatch.windowMoveDue) return;
  view.dispatch.windowMoveDue = false;
  DragWindowByPoint(view.leftPressX, view.leftPressY, &g_window.x, &g_window.y);
}

void ResetInputRouting(CMainView& view) {
  view.dispatch = DispatchState{};
  view.multiSelect = MultiSelect{};
  view.mouseState = MouseState::IDLE;
}
