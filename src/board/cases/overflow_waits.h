// Cases whose merge past a card's size found no room for the cards that
// were to take the rest (content_overflow.h). The version merged stays
// kept (left_versions.h) and the case waits until the room may have come:
// its board has room for those cards again (a case deleted or moved off
// it, here or by a peer), its month has, or, after a write that failed, at
// every pass. Then the versions kept for it are merged again. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "storage/node_ref.h"
#include "storage/object_key.h"

// Why the cards a merge needs cannot all be made.
enum class OverflowRefusal : uint8_t {
  kBoardFull,   // the board has no room for them all
  kMonthFull,   // nor has the timeline month of the case
  kNoFreeKey,   // every key tried is another case's
  kNotWritten,  // a card's files could not be written
};

// The case with this key, at `ref`, waits: its merge needed `cards` new
// cards. True when the user is to hear why (it was not waiting, or waited
// for another cause).
bool WaitForRoom(const ObjectKey& key, const NodeRef& ref, OverflowRefusal why, size_t cards);

// Once a pass: where any case waits, a task for the main thread, which
// makes the room, merges again the versions kept for each case that may
// find room now. A case that is gone, or none of whose versions was
// refused again, waits no more. Any thread.
void MergeAgainWhereRoomIsMade();

// The cases waiting, taken out (none is left waiting) or put back: for
// tests that play several copies in one program.
struct CasesWaitingForRoom;
std::shared_ptr<CasesWaitingForRoom> TakeCasesWaitingForRoom();
void PutCasesWaitingForRoom(std::shared_ptr<CasesWaitingForRoom> waiting);
