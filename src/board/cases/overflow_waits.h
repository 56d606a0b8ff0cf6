// Cases whose merge past a card's size found no room for the cards that
// were to take the rest (content_overflow.h). The version merged stays
// kept (left_versions.h) and the case waits until the room may have come:
// its board has room for those cards again (a case deleted or moved off
// it, here or by a peer), its month has, or, after a write that failed, at
// every pass. Then the versions kept for it are merged again. Thread-safe.
// What waits outlasts the program: waiting_merges_file.h writes it to the
// workspace and reads it back as the workspace opens.
//
// A case also waits where another copy made such a merge and this board
// had no room for a card it made: the card, as received, is held with the
// case, and every later version of the case stays out of it (the text
// moved out of those is in the card) until the card stands here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/node_ref.h"
#include "storage/object_key.h"

// Why the cards a merge needs cannot all be made.
enum class OverflowRefusal : uint8_t {
  kBoardFull,   // the board has no room for them all
  kMonthFull,   // nor has the timeline month of the case
  kNoFreeKey,   // every key tried is another case's
  kNotWritten,  // a card's files could not be written
};

// A card another copy made to continue a case, as it came.
struct HeldCard {
  ObjectKey key;
  size_t index;  // the how-manyth card after the case
  std::vector<char> data;  // record and body
};

struct WaitingCase {
  ObjectKey key;
  NodeRef ref;
  OverflowRefusal why;
  size_t cards;  // the new cards the merge needed
  std::vector<HeldCard> held;  // cards made elsewhere to continue it, at most kMostFurtherCards
};

// One entry a case, and only while it stands: no more than the boards hold.
struct CasesWaitingForRoom {
  std::vector<WaitingCase> cases;
};

// The case with this key, at `ref`, waits: its merge needed `cards` new
// cards. True when the user is to hear why (it was not waiting, or waited
// for another cause).
bool WaitForRoom(const ObjectKey& key, const NodeRef& ref, OverflowRefusal why, size_t cards);

// The case with this key, at `ref`, waits for room for the card another
// copy made to continue it (`card`: its key, the `index`th after the case;
// `data`: the record and body it came with, replacing any held for that
// place). True when the user is to
// hear of it (the case was not waiting for a card before).
bool HoldContinuation(const ObjectKey& key, const NodeRef& ref, const ObjectKey& card, size_t index,
                      std::vector<char> data);

// A later version of a card held here (`data`: the record and body it came
// with; with `recordOnly` its body is not part of it): the card is placed
// as the copies that have it hold it now, not as it was first sent. False
// when no card with this key is held.
bool UpdateHeldContinuation(const ObjectKey& card, const void* data, bool recordOnly);

// Whether the case with this key waits for a card that continues it:
// until then no version that moved text out into that card may land.
bool WaitsForContinuation(const ObjectKey& key);

// Whether the case with this key waits, for room or for a card: a merge
// of its versions kept would be refused until then.
bool WaitsForRoomToMerge(const ObjectKey& key);

// Once a pass: where any case waits, a task for the main thread, which
// makes the room, places the cards held for each case that may find room
// now, then merges again the versions kept for it. A case that is gone, or none of whose versions was
// refused again, waits no more. Any thread.
void MergeAgainWhereRoomIsMade();

// The cases waiting, taken out (none is left waiting) or put back: for
// tests that play several copies in one program, and for the file that
// keeps them past the program's end (waiting_merges_file.h). Part of the
// workspace's session (workspace_session.h), which holds one made empty.
std::shared_ptr<CasesWaitingForRoom> NewCasesWaitingForRoom();
std::shared_ptr<CasesWaitingForRoom> TakeCasesWaitingForRoom();
void PutCasesWaitingForRoom(std::shared_ptr<CasesWaitingForRoom> waiting);

// Whether a card with this key, made elsewhere to continue a case, is held
// here unplaced: a change made to it meanwhile belongs to it once placed.
bool HoldsContinuation(const ObjectKey& card);

// A copy of the cases waiting, in the order they began to wait.
std::vector<WaitingCase> CopyCasesWaitingForRoom();

// What waits, for the user: the titles of the cases waiting, the cards
// held for them and the changes kept for those (held_changes.h); empty
// when nothing waits. Takes g_caseStoreLock.
std::string WhatWaitsText();
