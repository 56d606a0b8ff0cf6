// Loading and unloading the card views of a board, and the board commands
// of the current frame (new board, delete board).
#include "board/state/board_views.h"

#include "board/cards/case_view_tables.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/card_saves.h"
#include "board/state/board_events.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/board_switch.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"

CCaseView* CreateCaseViewAt(int32_t frame, int32_t board, int32_t slot, bool renderPage) {
  BoardRecord* record = GetBoardRecord(frame, board);
  if (!record || slot < 0 || slot >= kCaseSlots) return nullptr;
  const NodeRef ref{0, frame, board, slot};
  if (!GetCaseRecord(ref)) return nullptr;
  CriticalSectionGuard guard(g_caseStoreLock);
  delete g_caseViews[slot];
  auto* view = new CCaseView(0, 0, 0, ref);
  g_caseViews[slot] = view;
  // A case whose last save failed comes back with its changes unsaved.
  view->body.dirty |= TakeKeptCaseWithLockHeld(ref);
  if (renderPage) view->RenderPage(0);
  const uint16_t order = record->caseKeys[slot].order;
  if (order >= 1 && order <= kCaseViewOrderSize) g_caseViewOrder[order - 1] = slot;
  return view;
}

namespace {

// A stored board whose record can be shown: null when the ref is no board,
// the frame holds no record there, or its count is past what a board holds.
BoardRecord* ShowableBoard(const NodeRef& ref) {
  if (ref.kind != 0) return nullptr;
  BoardRecord* record = GetBoardRecord(ref.frame, ref.board);
  if (!record || record->caseCount > static_cast<uint32_t>(kCaseSlots)) return nullptr;
  return record;
}

}  // namespace

int32_t ReadBoardRecords(const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  BoardRecord* record = ShowableBoard(ref);
  if (!record) return kBoardViewsRefused;
  if (record->caseCount == 0) return kBoardViewsEmpty;
  // Order numbers that are no permutation of 1..n (a 0, one past the
  // count, or a duplicate) are renumbered in key order and saved.
  const NodeRef board{0, ref.frame, ref.board, 0};
  ReloadBoardCasesKeepingUnsavedLocked(board);
  NormaliseCaseOrder(board);
  return kBoardViewsLoaded;
}

int32_t ShowBoardRecord(const NodeRef& ref) {
  // The action bar hangs on a card of the board being left: it goes even when
  // no board can be shown.
  g_actionBarVisible = -1;
  CriticalSectionGuard guard(g_caseStoreLock);
  const BoardRecord* record = ShowableBoard(ref);
  if (!record) return kBoardViewsRefused;
  // The origin saved with the board brings back the view it was left at.
  g_boardView.originX = record->viewX;
  g_boardView.originY = record->viewY;
  g_cardSelected = -1;
  g_caseViewCount = static_cast<int32_t>(record->caseCount);
  return g_caseViewCount == 0 ? kBoardViewsEmpty : kBoardViewsLoaded;
}

int32_t LoadBoardViews(int32_t loadViews, const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  // An empty board, or one that cannot be shown, stops here with its code.
  if (const int32_t shown = ShowBoardRecord(ref); shown != kBoardViewsLoaded) return shown;
  // Order numbers are repaired before any card is placed by them.
  ReadBoardRecords(ref);
  // Without loadViews the frame loop creates the cards, one per frame.
  if (loadViews) {
    // Every page is rendered once its links are loaded, just below.
    for (int32_t i = 0; i < g_caseViewCount; ++i) CreateCaseViewAt(ref.frame, ref.board, i, false);
    for (int32_t i = 0; i < g_caseViewCount; ++i) {
      if (CCaseView* view = g_caseViews[i]) {
        view->LoadLinks();
        view->RenderPage(1);
      }
    }
    RestoreFocusAfterLoad();
    ShowCaseActionBar(g_caseViewOrder[0] + 100);
  }
  return kBoardViewsLoaded;
}

namespace {

void FreeAllViewsWithLockHeld() {
  for (int32_t i = 0; i < kCaseSlots; ++i) {
    delete g_caseViews[i];
    g_caseViews[i] = nullptr;
  }
  for (int32_t& slot : g_caseViewOrder) slot = 0;
  g_caseViewCount = 0;
}

// Writes a card's position back into its record and saves it when it moved
// or holds unsaved changes; a changed body is saved with it. A card that
// cannot be saved is kept, so that its card leaving does not lose it.
void SaveLeavingCardWithLockHeld(CCaseView& view) {
  const int32_t dx = view.x - g_boardView.originX, dy = view.y - g_boardView.originY;
  const bool moved = view.record->x != dx || view.record->y != dy;
  const int32_t dirty = view.body.dirty;
  if (!moved && dirty == 0) return;
  if (SaveCardWithLockHeld(view, dirty != 0 ? 2 : 0, view.ref) != kCaseOk)
    KeepUnsavedCaseWithLockHeld(view.ref, (dirty & kBodyDirtyContent) != 0);
}

}  // namespace

int32_t UnloadBoardViews(int32_t mode, int32_t frame, int32_t board) {
  if (mode == 1) {
    CriticalSectionGuard guard(g_caseStoreLock);
    FreeAllViewsWithLockHeld();
    return 1;
  }
  if (mode != 0) return -1;

  // Without a board record nothing can be stored, but no card outlives
  // its board: changed cards are saved and every card freed.
  BoardRecord* record = GetBoardRecord(frame, board);
  const NodeRef boardRef{0, frame, board, 0};
  bool changed = false;
  // The origin is saved with the board, so it reopens where it was left.
  if (record && (record->viewX != g_boardView.originX || record->viewY != g_boardView.originY)) {
    record->viewX = g_boardView.originX;
    record->viewY = g_boardView.originY;
    changed = true;
  }
  if (g_caseViewCount == 0) {
    if (changed) SaveBoardRecord(boardRef);
    CriticalSectionGuard guard(g_caseStoreLock);
    FreeAllViewsWithLockHeld();
    return 0;
  }
  // Zoomed out, every card shows as a title; each card's own form goes back
  // into its record before the cards are saved.
  if (!BoardAtZoomOne()) RestoreCardForms();
  for (int32_t i = 0; i < kCaseSlots; ++i) {
    CriticalSectionGuard guard(g_caseStoreLock);
    if (CCaseView* view = g_caseViews[i]) SaveLeavingCardWithLockHeld(*view);
  }
  // The draw order survives in the keys' order numbers: the top card gets 1.
  g_boardZoom = 1.0f;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    if (record) {
      const uint32_t count = record->caseCount < static_cast<uint32_t>(kCaseSlots) ? record->caseCount
                                                                                 : kCaseSlots;
      for (int32_t i = 0; i < g_caseViewCount && i < kCaseViewOrderSize; ++i) {
        const int32_t slot = g_caseViewOrder[i];
        if (slot >= 0 && static_cast<uint32_t>(slot) < count)
          record->caseKeys[slot].order = static_cast<uint16_t>(i + 1);
      }
    }
    FreeAllViewsWithLockHeld();
  }
  changed = true;
  if (record && changed) SaveBoardRecord(boardRef);
  return 0;
}

int32_t NewBoard(const char* name, int32_t slot) {
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  const RefResult<BoardResult> made = CreateBoard(name, &key, slot, g_currentFrame);
  if (made.status != kBoardOk) return -1;
  QueueNewBoardEvent(name, made.ref, key, slot);
  return 0;
}

namespace {

bool IsLiveBoard(int32_t frame, int32_t board) {
  const FrameHeader& header = g_frameTable[frame].header;
  return board >= 0 && static_cast<uint32_t>(board) < header.boardCount && board < kBoardSlots &&
         header.boardKeys[board].kind != kKindDeletedBoard && GetBoardRecord(frame, board) != nullptr;
}

}  // namespace

void DeleteFrameBoard(int32_t board) {
  const int32_t frame = g_currentFrame;
  if (frame < 0 || frame >= kShownFrames) return;
  if (!IsShownBoard(frame, board)) {
    DeleteBoard(NodeRef{0, frame, board, 0});
    return;
  }
  // The only board of frame 0 stays.
  if (frame == 0 && board == 0 && g_frameTable[0].header.boardCount == 1) return;
  if (DeleteBoard(NodeRef{0, frame, board, 0}) != kBoardOk) return;
  // Its cards leave with it, and the first live board of the frame is shown
  // in its place by the load steps of a switch.
  UnloadBoardViews(1, frame, board);
  int32_t next = 0;
  for (int32_t b = 0; b < kBoardSlots; ++b) {
    if (IsLiveBoard(frame, b)) {
      next = b;
      break;
    }
  }
  g_boardOfFrame[frame] = next;
  if (!IsLiveBoard(frame, next)) return;
  SetBoardLoadProgress(0);
  SetBoardLoadProgress(25);
  LoadShownBoardRecords(frame, next, true);
}
