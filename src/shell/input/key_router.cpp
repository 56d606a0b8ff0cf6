// The key router: a few global shortcuts, then exactly one owner of the key
// chosen by the window's modal state, in the order of their priority.
#include "analysis/explorer.h"
#include "board/body/body_editor.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/cases/case_move.h"
#include "board/cases/link_drag.h"
#include "board/panels/panel_stack.h"
#include "board/panels/problem_picker.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "platform/key_code.h"
#include "platform/pending_char.h"
#include "shell/bars/left_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_set.h"
#include "shell/commands/commands.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/frame_loop.h"
#include "shell/input/input_owner.h"
#include "shell/input/input_routing.h"
#include "shell/input/panel_routing.h"
#include "shell/view/arrange_cards.h"
#include "shell/view/main_view.h"
#include "storage/case_grid.h"
#include "storage/product_config.h"
#include "storage/workspace_header.h"

namespace {

constexpr int kSortCommand = 52;
constexpr int kNewNoteBox = 2;
constexpr int kUnlockBox = 5;
constexpr int kNoteNodeType = 102;


void ClosePanelAndRestoreFocus(InputState& input, int32_t id) {
  ClosePanel(id);
  RestoreFocus(input);
}

void ToggleSearch(CMainView& view) {
  InputState& input = view.input;
  const bool shown = PanelIsOpen(SEARCH);
  SetLeftBarIcon(SEARCH, shown ? 0 : 2);
  EditWorkspaceHeader([shown](WorkspaceHeader& h) { h.searchShown = shown ? 0 : 1; });
  SaveWorkspaceHeader();
  if (shown) ClosePanelAndRestoreFocus(input, SEARCH);
  else OpenPanelInFront(input, SEARCH);
}

// False when the timeline could not be shown (the key is then not routed).
bool ToggleTimeline(CMainView& view) {
  InputState& input = view.input;
  if (PanelIsOpen(TIMELINE)) {
    SetLeftBarIcon(TIMELINE, 0);
    ClosePanelAndRestoreFocus(input, TIMELINE);
    return true;
  }
  if (!BoardLoadComplete() || ShownCardCount() == 0) return false;
  SetLeftBarIcon(TIMELINE, 2);
  OpenPanelInFront(input, TIMELINE);
  const int front = FrontCardSlot();
  if (CCaseView* view = CaseViewAt(front)) TimelineSelectCase(view->ref);
  return true;
}

// Whether the desktop's repeat of a held key acts. The shortcuts that open
// a window or make something, Ctrl+Enter (the Ask editor's send) and the
// Enter that confirms a box act once per press, however long the key is
// held; editing keys (characters, Backspace, the arrows, an Enter that
// types a line feed) repeat.
bool RepeatActs(KeyCode key, InputOwner owner) {
  switch (key) {
    case kKeyCtrl1:
    case kKeyCtrl2:
    case kKeyCtrl3:
    case kKeyCtrlD:
    case kKeyCtrlF:
    case kKeyCtrlEnter:
    case kKeyCtrlL:
    case kKeyCtrlN:
    case kKeyCtrlT:
      return false;
    case kKeyEnter:
      return owner != InputOwner::LOCKED_VIEW && owner != InputOwner::NEW_BOX && owner != InputOwner::RENAME_BOX;
    default:
      return true;
  }
}

// The shortcuts that act whatever has the focus; false when the key is
// not routed further.
bool GlobalShortcut(CMainView& view, KeyCode key) {
  InputState& input = view.input;
  if (key >= kKeyCtrl1 && key <= kKeyCtrl3) {
    if (ExplorerIsOpen()) return true;
    ArrangeCardsByKey(key - kKeyCtrl1);
    return false;
  }
  switch (key) {
    case kKeyEsc:
      EndAnimationMode(ANIM_MENU_OPEN);
      // The problem picker's drag ends with the picker, by the picker's own
      // Esc below: cancelled here, the drag would leave the picker open, and
      // a row clicked after the Esc would still link its case.
      if (LinkDragRunning() && !ProblemPickerOpen()) {
        CancelLinkDrag();
        input.leftDown = 0;
        input.rightDown = 0;
        view.mouseState = MouseState::LINK_CANCELLED;
        return false;
      }
      return true;
    case kKeyCtrlD: {
      const int command = BuildAutoMenu(input.hoverRegion, input.mouseX, input.mouseY, 2);
      input.lastDefaultCommand = command;
      if (command == kSortCommand) ExecuteMenuCommand(input, command);
      return false;
    }
    case kKeyCtrlR:
      if (g_boardView.originX == 0 && g_boardView.originY == 0) return false;
      view.PanBoard(-g_boardView.originX, -g_boardView.originY);
      return true;
    case kKeyCtrlF:
      ToggleSearch(view);
      return true;
    case kKeyCtrlT:
      if (ExplorerIsOpen()) return true;
      return ToggleTimeline(view);
    default:
      return true;
  }
}

// A key the front panel takes: every key for the search, Ask and Report
// panels and the assessment windows, Esc alone for the panels it closes.
void RouteKeyToFrontPanel(CMainView& view, KeyCode key) {
  InputState& input = view.input;
  if (g_openPanels.count <= 0) return;
  const int32_t front = g_openPanels.ids[0];
  switch (front) {
    case SEARCH:
    case ASK:
    case REPORT:
    case CASE_ASSESSMENT:
    case PROBLEM_ASSESSMENT:
      PanelKey(view, front, key);
      return;
    case ABOUT:
    case UPDATE_NOTICE:
    case RIGHT_BAR:
    case PEER_LIST:
    case ASSISTANT:
      if (key != kKeyEsc) return;
      PanelEscClose(front);
      if (front == RIGHT_BAR || front == PEER_LIST || front == ASSISTANT)
        SetLeftBarIcon(front, 0);
      ClosePanelAndRestoreFocus(input, front);
      return;
    default:
      return;
  }
}

// A key no modal piece took: Esc, Ctrl+N and Ctrl+L, then the explorer or
// the focused card, else the front panel.
void RouteKeyBelowTheModalPieces(CMainView& view, KeyCode key) {
  InputState& input = view.input;
  const bool explorerShown = ExplorerIsOpen();
  // Esc drops a remembered cut and still goes on to the focused card or panel.
  if (key == kKeyEsc) {
    // The long-press popup, which Esc would close first, is never shown.
    ClearCutCase();
  } else if (key == kKeyCtrlN && !explorerShown) {
    // The new note goes to the middle of the window, not the last right-click.
    CentreNewBoxPoint();
    if (IsOptionOn(OptionSwitch::QUICK_NOTE)) {
      CreateQuickNote();
    } else {
      const int front = FrontCardSlot();
      OpenBox(kNewNoteBox, front, kNoteNodeType);
    }
    return;
  } else if (key == kKeyCtrlL) {
    // Without an unlock box to lift it again the lock would keep the
    // workspace shut for the rest of the run.
    if (!NewBoxMade()) return;
    input.viewLocked = 1;
    OpenBox(kUnlockBox, -1, -1);
    return;
  }
  // The explorer's overlay covers every panel: while it is shown, Esc
  // closes it, whichever panel has the focus.
  if (input.focusRegion >= kRegionCardBase || (key == kKeyEsc && explorerShown)) {
    if (explorerShown) {
      OnExplorerKey(input, key);
    } else if (input.focusRegion < kRegionLabelBase) {
      const int front = FrontCardSlot();
      if (CCaseView* card = CaseViewAt(front)) EditCommandIfBodyPage(*card, key);
    }
    return;
  }
  RouteKeyToFrontPanel(view, key);
}

}  // namespace

void RouteKey(CMainView& view, KeyCode key, KeyPress press) {
  InputState& input = view.input;
  if (press == KeyPress::kRepeat && !RepeatActs(key, DecideInputOwner(input))) return;
  // The shortcuts act first, and none behind the locked view. Keys are
  // ignored while the window is dragged by its top bar.
  if (input.viewLocked != 1) {
    if (!GlobalShortcut(view, key)) return;
    if (input.dragRegion == kDragWindow) return;
  }
  // The owner is decided after the shortcuts: Ctrl+D over the tool bar shows
  // its chooser, which then takes the key.
  switch (DecideInputOwner(input)) {
    case InputOwner::LOCKED_VIEW:
      if (NewBoxOpen()) NewBoxOnKey(input, key);
      return;
    case InputOwner::MENU:
      AutoMenuOnKey(input, key);
      return;
    case InputOwner::NEW_BOX:
      NewBoxOnKey(input, key);
      return;
    case InputOwner::RENAME_BOX:
      RenameBoxOnKey(key);
      return;
    case InputOwner::PROBLEM_PICKER:
      ProblemPickerKey(key);
      return;
    case InputOwner::LINK_DRAG:
    case InputOwner::MARKER_MODE:
    case InputOwner::EXPLORER:
    case InputOwner::BOARD:
      RouteKeyBelowTheModalPieces(view, key);
      return;
  }
}
