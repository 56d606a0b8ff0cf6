/*
 * Moves a case's record and key from one board to another, either the remembered cut case pasted
 * onto the shown board or a move reported by a peer. RememberCutCase fills g_cutCase and
 * PasteCutCase reads it. Both move paths take the case out of its source board by key under
 * g_caseStoreLock, place it from a screen point, append it to the target board, save it and rebind
 * the timeline, then rebuild cards and repair links on both boards. PasteCutCase queues a
 * MOVE_CASE event carrying the record with its target filled in, and a peer hands that record to
 * MoveCaseFromPeer.
 */
#include "board/cases/case_move.h"

#include <cstring>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/draw_order.h"
#include "board/cases/card_saves.h"
#include "board/cases/case_links.h"
#include "board/cases/case_slots.h"
#include "board/cases/link_repairs.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_hooks.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/threads.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/timeline.h"

CaseMoveRecord g_cutCase{};

namespace {


// A missing board counts as not full; the callers check separately that it exists.
bool BoardFull(int32_t frame, int32_t board) {
  const BoardRecord* record = GetBoardRecord(frame, board);
  return record && BoardCaseCount(*record) >= kCaseSlots;
}

bool SoundBoardRef(const NodeRef& ref) {
  return ref.kind == kNodeCase && GetBoardRecord(ref.frame, ref.board) != nullptr;
}


void RepairSourceBoard(const NodeRef& source) { RepairLinksOfBoard(source.frame, source.board); }

// A timeline binding names its case by place: the moved case and the source
// board's later cases, which moved down a slot, are bound again where they
// now lie, before the timeline looks for the case of a focused card.
void RebindMovedCases(const NodeRef& source, const NodeRef& moved) {
  if (const BoardRecord* board = GetBoardRecord(source.frame, source.board))
    for (int32_t i = 0; i < BoardCaseCount(*board); ++i)
      BindCaseToTimeline(NodeRef{kNodeCase, source.frame, source.board, i});
  BindCaseToTimeline(moved);
}

}  // namespace

// Both the time key and the serial must match, so a case that shares only one of them leaves the
// remembered case in place.
void ForgetCutCase(const ObjectKey& key) {
  if (g_cutCase.timeKey != 0 && g_cutCase.timeKey == static_cast<uint64_t>(ObjectTimeKey(key)) &&
      g_cutCase.key.serial == key.serial)
    g_cutCase = CaseMoveRecord{};
}

void ClearCutCase() { g_cutCase = CaseMoveRecord{}; }

// The old cut case is dropped before the lookup, so a failed call leaves nothing remembered; a
// time key of 0 is refused because it would read as empty.
bool RememberCutCase(const NodeRef& ref) {
  g_cutCase = CaseMoveRecord{};
  CriticalSectionGuard guard(g_caseStoreLock);
  const CaseRecord* record = ref.kind == kNodeCase ? GetCaseRecord(ref) : nullptr;
  if (!record || ObjectTimeKey(record->ownKey) == 0) return false;
  g_cutCase.timeKey = static_cast<uint64_t>(ObjectTimeKey(record->ownKey));
  g_cutCase.key = record->ownKey;
  g_cutCase.source = ref;
  return true;
}

CaseMoveResult PasteCutCase(InputState& input) {
  if (g_cutCase.timeKey == 0) return kMoveNothing;
  // A copy is needed because the branches below clear g_cutCase while the move's data is still
  // used for the event.
  const CaseMoveRecord move = g_cutCase;
  if (IsShownBoard(move.source.frame, move.source.board)) {
    g_cutCase = CaseMoveRecord{};
    return kMoveOnShownBoard;
  }
  const int32_t frame = g_currentFrame, board = ShownBoard();
  if (!GetBoardRecord(frame, board) || !SoundBoardRef(move.source)) return kMoveNothing;
  // A full target keeps the cut case remembered, so the paste can be tried again once there is
  // room.
  if (BoardFull(frame, board)) return kMoveTargetFull;
  ReloadBoardCases(move.source);

  NodeRef moved{kNodeCase, frame, board, -1};
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    // Only the remembered case moves: when it has left its source board,
    // nothing else is taken in its place.
    DetachedCase taken = DetachCaseWithLockHeld(move.source.frame, move.source.board, move.key, -1);
    // With a fallback slot of -1, a key no longer on the source board finds nothing, and the cut
    // case is then forgotten.
    if (!taken.found || !taken.loaded.record) {
      g_cutCase = CaseMoveRecord{};
      return kMoveNothing;
    }
    // The position comes from the mouse point through the shown view's origin; the event below
    // sends the raw screen point, which MoveCaseFromPeer converts with the receiving copy's own
    // origin.
    taken.loaded.record->x = ScreenToBoard(input.mouseX, g_boardView.originX);
    taken.loaded.record->y = ScreenToBoard(input.mouseY, g_boardView.originY);
    moved.slot = AppendCaseWithLockHeld(frame, board, move.key, std::move(taken.loaded));
    if (moved.slot < 0) return kMoveTargetFull;
    SaveChangedRecordWithLockHeld(moved);
    RebindMovedCases(move.source, moved);
    const int32_t s = moved.slot;
    // The case was appended last, so the view count becomes slot + 1: on a board of 5 cases the
    // new slot is 5 and the count 6.
    g_caseViewOrder[s] = s;
    g_caseViewCount = s + 1;
    CreateCaseViewAt(frame, board, s);
    FocusCaseView(s);
    // The focus region is the slot plus 100, the same offset MoveCaseFromPeer passes to
    // ShowCaseActionBar.
    SetFocusRegion(input, s + 100);
  }
  // These repairs run after the lock is released: first the moved case's links, then the source
  // board, whose later cases shifted down a slot.
  RepairLinkTargets(moved);
  if (CCaseView* card = ShownCardOf(moved)) card->LoadLinks();
  RepairSourceBoard(move.source);
  if (auto event = NewChangeEvent(MOVE_CASE)) {
    CaseMoveRecord told = move;
    told.target = moved;
    std::memcpy(event->move, &told, sizeof told);
    event->x = input.mouseX;
    event->y = input.mouseY;
    QueueChangeEvent(std::move(event));
  }
  return kMoveOk;
}

CaseMoveResult MoveCaseFromPeer(const CaseMoveRecord& move, int32_t x, int32_t y) {
  if (!SoundBoardRef(move.source) || !SoundBoardRef(move.target) || !IsCaseKind(move.key.kind))
    return kMoveNothing;
  const int32_t frame = move.target.frame, board = move.target.board;
  if (BoardFull(frame, board)) return kMoveTargetFull;
  ReloadBoardCases(move.source);

  // Unlike in PasteCutCase, the store lock is held to the end of the function, across the link
  // repairs and the rebuilding of cards.
  CriticalSectionGuard guard(g_caseStoreLock);
  DetachedCase taken = DetachCaseWithLockHeld(move.source.frame, move.source.board, move.key, -1);
  if (!taken.found || !taken.loaded.record) return kMoveNothing;
  const BoardRecord* target = GetBoardRecord(frame, board);
  const bool shown = IsShownBoard(frame, board);
  // A shown target uses the live view origin; any other target uses the view origin stored in its
  // board record.
  const int32_t originX = shown ? g_boardView.originX : target->viewX;
  const int32_t originY = shown ? g_boardView.originY : target->viewY;
  taken.loaded.record->x = ScreenToBoard(x, originX);
  taken.loaded.record->y = ScreenToBoard(y, originY);
  const NodeRef moved{kNodeCase, frame, board,
                      AppendCaseWithLockHeld(frame, board, move.key, std::move(taken.loaded))};
  if (moved.slot < 0) return kMoveTargetFull;
  SaveChangedRecordWithLockHeld(moved);
  RebindMovedCases(move.source, moved);
  RepairLinkTargets(moved);

  if (shown) {
    // At the bottom of the drawing order, not focused.
    g_caseViewOrder[moved.slot] = moved.slot;
    g_caseViewCount = moved.slot + 1;
    if (CCaseView* card = CreateCaseViewAt(frame, board, moved.slot)) card->LoadLinks();
  } else if (IsShownBoard(move.source.frame, move.source.board)) {
    const BoardRecord* source = GetBoardRecord(move.source.frame, move.source.board);
    // Every card of the source board is rebuilt from slot 0 because the slots after the removed
    // case moved down; the rebuilt cards start fully opaque.
    UnloadBoardViews(1, move.source.frame, move.source.board);
    g_caseViewCount = BoardCaseCount(*source);
    for (int32_t i = 0; i < g_caseViewCount; ++i)
      if (CCaseView* card = CreateCaseViewAt(move.source.frame, move.source.board, i)) card->fadeAlpha = 255;
    RestoreFocusAfterLoad();
    if (g_caseViewCount > 0) ShowCaseActionBar(g_caseViewOrder[0] + 100);
    for (int32_t i = 0; i < g_caseViewCount; ++i)
      if (CCaseView* card = g_caseViews[i]) card->LoadLinks();
  }
  RepairSourceBoard(move.source);
  return kMoveOk;
}
