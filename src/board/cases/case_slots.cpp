/*
 * Finds a case by key on one board or across all boards, and removes or appends a case while
 * keeping a board's key list, order numbers and grid slots in step. Detaching and appending each
 * save the board record once, with g_caseStoreLock held by the caller.
 */
#include "board/cases/case_slots.h"

#include "board/cases/case_links.h"
#include "storage/capacities.h"
#include "storage/entry_list.h"
#include "storage/frame_board.h"

namespace {

// The deleted flag is ignored, so a key marked deleted still matches its live form.
bool SameKey(const ObjectKey& a, const ObjectKey& b) {
  return (a.kind & ~kKindDeletedFlag) == (b.kind & ~kKindDeletedFlag) && SameCaseKey(a, b);
}

}  // namespace

bool FindCaseOnItsBoard(const ObjectKey& key, NodeRef& ref) {
  // The slot in ref is tried first, and every slot is scanned only when it misses; ref is left
  // unchanged when nothing matches.
  const CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, ref.slot);
  if (record && SameObjectKey(record->ownKey, key)) return true;
  for (int slot = 0; slot < kCaseSlots; ++slot) {
    record = g_caseGrid.Record(ref.frame, ref.board, slot);
    if (record && SameObjectKey(record->ownKey, key)) {
      ref.slot = slot;
      return true;
    }
  }
  return false;
}

bool FindCaseOnAnyBoard(const ObjectKey& key, NodeRef& ref) {
  if (FindCaseOnItsBoard(key, ref)) return true;
  for (int frame = 0; frame < CaseGrid::kFrames; ++frame) {
    for (int board = 0; board < CaseGrid::kBoards; ++board) {
      NodeRef at{ref.kind, frame, board, 0};
      if (frame == ref.frame && board == ref.board) continue;
      if (GetBoardRecord(frame, board) && FindCaseOnItsBoard(key, at)) {
        ref = at;
        return true;
      }
    }
  }
  return false;
}

DetachedCase DetachCaseWithLockHeld(int32_t frame, int32_t board, const ObjectKey& key,
                                    int32_t fallbackSlot) {
  DetachedCase out;
  BoardRecord* record = GetBoardRecord(frame, board);
  if (!record) return out;
  const int32_t count = BoardCaseCount(*record);
  int32_t l = -1;
  for (int32_t i = 0; i < count && l < 0; ++i)
    if (SameKey(record->caseKeys[i], key)) l = i;
  // A key that is not found falls back to fallbackSlot with order 0, which skips the renumbering
  // below.
  const uint16_t order = l >= 0 ? record->caseKeys[l].order : 0;
  if (l < 0) l = fallbackSlot;
  if (l < 0 || l >= count) return out;
  int32_t o = -1;
  for (int32_t i = 0; i < count && o < 0; ++i) {
    const CaseRecord* r = g_caseGrid.Record(frame, board, i);
    if (r && SameKey(r->ownKey, key)) o = i;
  }
  // The grid slot is searched apart from the key index; when no grid record carries the key, the
  // key's index is used.
  if (o < 0) o = l;

  RemoveEntryAt(record->caseKeys, static_cast<uint32_t>(count), static_cast<uint32_t>(l));
  record->caseCount = static_cast<uint32_t>(count - 1);
  // Example: orders 1, 3, 2, 4 with the second key removed (order 3) become 1, 2, 3, the last
  // dropping from 4.
  if (order > 0)
    for (int32_t i = 0; i < count - 1; ++i)
      if (record->caseKeys[i].order > order) --record->caseKeys[i].order;
  out.loaded = g_caseGrid.Take(frame, board, o);
  for (int32_t i = o + 1; i < count; ++i) {
    LoadedCase moved = g_caseGrid.Take(frame, board, i);
    g_caseGrid.Put(frame, board, i - 1, std::move(moved.record), std::move(moved.body));
  }
  SaveBoardRecord(NodeRef{kNodeCase, frame, board, 0});
  out.found = true;
  out.slot = o;
  return out;
}

int32_t AppendCaseWithLockHeld(int32_t frame, int32_t board, const ObjectKey& key, LoadedCase loaded) {
  BoardRecord* record = GetBoardRecord(frame, board);
  if (!record || BoardCaseCount(*record) >= kCaseSlots) return -1;
  const int32_t m = BoardCaseCount(*record);
  record->caseKeys[m] = key;
  // With 3 cases the key goes to slot 3 with order 4.
  record->caseKeys[m].order = static_cast<uint16_t>(m + 1);
  record->caseCount = static_cast<uint32_t>(m + 1);
  g_caseGrid.Put(frame, board, m, std::move(loaded.record), std::move(loaded.body));
  SaveBoardRecord(NodeRef{kNodeCase, frame, board, 0});
  return m;
}
