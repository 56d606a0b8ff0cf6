// Pointer input of the board manager: tabs, rows and their buttons, the
// board switch on release, the thumb drag, and the navigator below.
#include <algorithm>

#include "board/cards/case_view_tables.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/board_switch.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "storage/frame_board.h"

namespace {

// True for an index outside 0..kBoardSlots - 1 (tested first, so boardKeys is never read out of
// range), for a slot marked deleted, or for a slot with no record.
bool DeletedSlot(int32_t board) {
  return board < 0 || board >= kBoardSlots || g_frameTable[0].header.boardKeys[board].kind == kKindDeletedBoard ||
         !GetBoardRecord(0, board);
}

// Strict bounds on every side: a pointer on the thumb's edge is not in it. A list that does not
// scroll has no thumb.
bool InThumb(const ListScroll& s, int32_t mx, int32_t my) {
  return s.Scrolls() && mx > s.x && mx < s.x + 10 && my > s.y + s.thumbPos && my < s.y + s.thumbPos + s.thumbLength;
}

}  // namespace

// Finds the first row from firstRow whose hit box holds the pointer, or -1. A board row's box is
// 44 pixels tall every 64, between x + 1 and x + 186, and must end 15 pixels above the track's
// end. A case row's box is 33 pixels tall every 30, so neighbours overlap by 3 pixels and the
// upper row wins. The cases tab counts g_caseViewCount rows and the preview tab counts itemCount
// rows.
int32_t CBoardManager::ListRowAt(int32_t mx, int32_t my) const {
  const ListScroll& s = scroll[tab];
  if (tab == TAB_BOARDS) {
    const int32_t boards = FrameZeroBoardCount();
    for (int32_t j = std::max(s.firstRow, 0); j < boards; ++j) {
      const int32_t rowTop = listTop() + 64 * (j - s.firstRow);
      if (mx > x && mx < x + 187 && my > rowTop && my < rowTop + 44 && my < listTop() + s.track - 15) return j;
    }
    return -1;
  }
  const int32_t rows = tab == TAB_CASES ? g_caseViewCount : itemCount;
  for (int32_t j = std::max(s.firstRow, 0); j < rows; ++j) {
    const int32_t rowTop = listTop() + 30 * (j - s.firstRow);
    if (mx > x && mx < x + 197 && my > rowTop && my < rowTop + 33 && my < listBottom()) return j;
  }
  return -1;
}

// Screen rectangles of a board row's buttons, 6 pixels below the row top: 0 is the preview button
// (39 by 21 at x + 98), any other value the assistant button (43 by 21 at x + 137).
Rect CBoardManager::RowButton(int32_t row, int which) const {
  const int32_t rowTop = listTop() + 64 * (row - scroll[TAB_BOARDS].firstRow);
  return which == 0 ? Rect{x + 98, rowTop + 6, 39, 21} : Rect{x + 137, rowTop + 6, 43, 21};
}

// Runs once a frame. It first clears every hover state, so nothing stays lit after the pointer
// leaves. (-1, -1) means the pointer is elsewhere. A click on another tab's 25-pixel caption
// switches tabs and lays them out again. Over the navigator the pointer goes to it alone. With the
// panel shown, the row under the pointer is hovered, and on the boards tab a live row's buttons
// light up and run their hooks when clicked.
void CBoardManager::OnMouse(InputState& input, const PointerFrame& p) {
  const int32_t mx = p.x, my = p.y;
  previewButtonHover = assistantButtonHover = 0;
  thumbHover = 0;
  hoverRow = -1;
  for (int i = 0; i < 3; ++i) tabState[i] = i == tab;
  if (mx == -1 && my == -1) {
    listHover = 0;
    return;
  }
  const int32_t captionY = y + 18;
  for (int i = 0; i < 3; ++i) {
    const Rect caption{captionX[i], captionY, captionW[i], 25};
    if (!caption.Contains(mx, my)) continue;
    tabState[i] = 1;
    if (ClickedOn(caption, p) && i != tab) {
      tab = i;
      // The boards tab has its own layout; the cases and preview tabs share LayoutListTab.
      if (tab == TAB_BOARDS) Layout();
      else LayoutListTab();
      for (int k = 0; k < 3; ++k) tabState[k] = k == tab;
    }
  }
  if (InThumb(scroll[tab], mx, my)) thumbHover = 1;
  if (g_navigator && g_navigator->Contains(mx, my)) {
    g_navigator->OnClick(input, p.held ? 1 : 0, mx, my);
    return;
  }
  if (!shown) return;
  hoverRow = ListRowAt(mx, my);
  if (tab != TAB_BOARDS) return;
  listHover = hoverRow >= 0 ? 1 : 0;
  const int32_t j = hoverRow;
  // Deleted slots show no buttons, so none are hit-tested.
  if (j < 0 || DeletedSlot(j)) return;
  const Rect preview = RowButton(j, 0), assistant = RowButton(j, 1);
  if (preview.Contains(mx, my)) {
    previewButtonHover = 1;
    if (ClickedOn(preview, p) && g_boardManagerHooks.previewCommand) g_boardManagerHooks.previewCommand(j);
  } else if (assistant.Contains(mx, my)) {
    assistantButtonHover = 1;
    if (ClickedOn(assistant, p) && g_boardManagerHooks.assistantButton) g_boardManagerHooks.assistantButton(mx, my);
  }
}

// A row is chosen by a press and a release on it, past its buttons.
void CBoardManager::OnClick(InputState& input, int32_t my) {
  thumbDragging = 0;
  if (!shown) return;
  // The row must be the same at the press and at the release; on the boards tab a press that began
  // inside either row button does not choose the row.
  const PointerFrame p = PointerAt(input, input.pressX, input.pressY);
  const bool pressedOnRow = hoverRow >= 0 && ListRowAt(p.x, p.y) == hoverRow &&
                            !(tab == TAB_BOARDS && (p.PressedIn(RowButton(hoverRow, 0)) || p.PressedIn(RowButton(hoverRow, 1))));
  if (tab == TAB_CASES) {
    if (pressedOnRow && g_boardLoadProgress.load() >= 100)
      SwitchBoard(input, NodeRef{kNodeCase, g_currentFrame, g_boardOfFrame[0], hoverRow});
    return;
  }
  // On the boards tab, only a release inside the list's height goes on.
  if (tab != TAB_BOARDS || !(my > listTop() && my < listTop() + listHeight())) return;
  // A click on a row button ran its command; its release switches nothing.
  if (previewButtonHover || assistantButtonHover || buttonPressed) {
    // Cleared here so that the next release on a row is not swallowed.
    buttonPressed = 0;
    return;
  }
  if (g_boardLoadProgress.load() < 100 || !pressedOnRow) return;
  // A click on the current board with Ctrl opens its cases tab; without Ctrl it closes the
  // explorer if that is open.
  if (hoverRow == g_boardOfFrame[0]) {
    if (input.ctrlHeld) {
      tab = TAB_CASES;
      LayoutListTab();
    } else {
      CloseExplorerIfOpen(input);
    }
    return;
  }
  if (DeletedSlot(hoverRow)) return;
  // Ctrl-click on another board previews its cases without switching to it.
  if (input.ctrlHeld) {
    previewBoard = hoverRow;
    tab = TAB_PREVIEW;
    LayoutListTab();
    return;
  }
  CloseExplorerIfOpen(input);
  // Progress drops to 0 before the load thread starts, so drawing, clicks and hovered cases wait
  // until it reaches 100 again.
  SetBoardLoadProgress(0);
  StartBoardLoadThread(hoverRow);
}

// Returns true when the manager takes the step. kDragEnd releases the thumb and the BOARD_MANAGER
// capture and reports whether either was held. A thumb drag already under way sends each step's
// pixels on through OnWheel. A drag starting in the panel's top 60 pixels captures the drag
// region. A drag starting on the thumb begins a thumb drag.
bool CBoardManager::OnDrag(InputState& input, int32_t mx, int32_t my, int32_t pixels, DragEvent event) {
  ListScroll& s = scroll[tab];
  if (event == kDragEnd) {
    const bool had = thumbDragging || input.dragRegion == BOARD_MANAGER;
    thumbDragging = 0;
    if (input.dragRegion == BOARD_MANAGER) input.dragRegion = kDragNone;
    return had;
  }
  if (thumbDragging) {
    OnWheel(kWheelThumbDrag, pixels);
    return true;
  }
  if (mx > x && mx < x + width && my > y && my < y + 60) {
    input.dragRegion = BOARD_MANAGER;
    return true;
  }
  if (InThumb(s, mx, my)) {
    thumbDragging = 1;
    input.dragRegion = BOARD_MANAGER;
    s.StartThumbDrag();
    OnWheel(kWheelThumbDrag, pixels);
    return true;
  }
  return false;
}

// Fills *ref only on the cases tab, or on the preview tab when acceptPreview is set, and only
// while a row is hovered and the load is complete. The reference always names frame 0, and the
// result is false when that board has no record.
bool CBoardManager::HoveredCase(bool acceptPreview, NodeRef* ref) const {
  if (hoverRow < 0 || g_boardLoadProgress.load() < 100) return false;
  if (tab == TAB_CASES) *ref = NodeRef{kNodeCase, 0, g_boardOfFrame[g_currentFrame], hoverRow};
  else if (tab == TAB_PREVIEW && acceptPreview) *ref = NodeRef{kNodeCase, 0, previewBoard, hoverRow};
  else return false;
  return GetBoardRecord(ref->frame, ref->board) != nullptr;
}
