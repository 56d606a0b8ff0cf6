// Taking a case out of its board's key list and grid slots, and appending
// one: what deletion and moving share. The caller holds g_caseStoreLock.
#pragma once

#include <cstdint>

#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"

// A board's case count, never past its key list.
inline int32_t BoardCaseCount(const BoardRecord& board) {
  return static_cast<int32_t>(CapAt<uint32_t>(board.caseCount, kCaseSlots));
}

// Where the case with this key lies now on the board `ref` names: at ref's
// slot, or at the slot it moved to when cases before it left. `ref.slot`
// is set to it; false when the board no longer holds the case.
bool FindCaseOnItsBoard(const ObjectKey& key, NodeRef& ref);

// As FindCaseOnItsBoard, then on every other board of every frame: a case
// moved since `ref` was taken. `ref` is set to where it stands.
bool FindCaseOnAnyBoard(const ObjectKey& key, NodeRef& ref);

struct DetachedCase {
  bool found = false;  // a case was taken out
  int32_t slot = -1;   // its former slot
  LoadedCase loaded;
};

// Finds the case by its whole key (time and serial, so a case sharing only
// the serial stays), else at fallbackSlot when that is 0 or more, without
// renumbering; removes its key (later keys move down, order numbers above
// its own drop by one), takes its record out of the grid with the later
// slots moving down, and saves the board.
DetachedCase DetachCaseWithLockHeld(int32_t frame, int32_t board, const ObjectKey& key,
                                    int32_t fallbackSlot);

// Appends the key with order number count + 1 and puts the record in the
// new slot; saves the board. The new slot, or -1 when the board is full or
// missing (the record is then freed).
int32_t AppendCaseWithLockHeld(int32_t frame, int32_t board, const ObjectKey& key, LoadedCase loaded);
