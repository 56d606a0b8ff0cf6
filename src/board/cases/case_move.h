// Moving a case to another board without touching its files: the cut case
// pasted onto the shown board, and a peer's move. The case's key leaves the
// source board and joins the target, its record moves in the grid, and the
// links of both boards are repaired.
#pragma once

#include <cstddef>
#include <cstdint>

#include "storage/node_ref.h"
#include "storage/object_key.h"

struct InputState;

#pragma pack(push, 1)
// Also carried inside a change event (MOVE_CASE), byte for byte.
struct CaseMoveRecord {
  uint64_t timeKey;  // ObjectTimeKey of the case; 0: no case remembered
  ObjectKey key;
  NodeRef source;
  NodeRef target;
};
#pragma pack(pop)
static_assert(offsetof(CaseMoveRecord, timeKey) == 0);
static_assert(offsetof(CaseMoveRecord, key) == 8);
static_assert(offsetof(CaseMoveRecord, source) == 24);
static_assert(offsetof(CaseMoveRecord, target) == 40);
static_assert(sizeof(CaseMoveRecord) == 56);

// The remembered (cut) case; zero when none.
extern CaseMoveRecord g_cutCase;

// Clears g_cutCase when it remembers the case of this key.
void ForgetCutCase(const ObjectKey& key);
// Clears g_cutCase, whichever case it remembers.
void ClearCutCase();
// Remembers the stored case `ref` as the cut case (the card's "剪切便签");
// false, with nothing remembered, when there is no such case.
bool RememberCutCase(const NodeRef& ref);

enum CaseMoveResult : int32_t {
  kMoveOk = 0,
  kMoveNothing = -1,      // nothing remembered, the case is no longer on its source board,
                          // or a peer's record names no board or case
  kMoveOnShownBoard = -2, // the remembered case lies on the shown board (forgotten)
  kMoveTargetFull = -3,   // the target board holds 110 cases
};

// Moves the remembered case onto the shown board at the mouse point; its
// card goes on top, and connected peers are sent the move. A case that has
// left its source board is forgotten.
CaseMoveResult PasteCutCase(InputState& input);

// A peer's move: the case leaves move.source's board and joins
// move.target's board at (x, y) in that board's view. The capacity checked
// is the board appended to.
CaseMoveResult MoveCaseFromPeer(const CaseMoveRecord& move, int32_t x, int32_t y);
