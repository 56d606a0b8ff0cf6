// Making and deleting cases: a new case on the shown board, a case received
// from a peer on any board, and deleting a case from the shown board or
// from a board that is not shown. Each is saved at once; a new case is
// queued for peers.
#pragma once

#include <cstdint>

#include "storage/node_ref.h"
#include "storage/object_key.h"

inline constexpr int32_t kPeerCaseLimit = 80;  // cases a received case may join
inline constexpr int32_t kPeerCaseBytes = 131072;  // record then body

enum CaseLifecycleResult : int32_t {
  kLifecycleOk = 0,
  kLifecycleBoardEmpty = 1,  // DeleteShownCase: no case is left on the board
  kLifecycleRefused = -1,    // board full, no such case or board, unsound record
};

// A new case titled `title` on the shown board. The caller sets the key's
// kind and time; the serial is given here. `type` is the node type (102
// stores as none). The new card's RegionId (slot + 100), or
// kLifecycleRefused when the board holds g_maxCasesPerBoard cases.
int32_t NewCase(const char* title, ObjectKey* key, uint16_t type);

// A case a peer made: `data` holds its record then its body. It is always
// appended at the board's count, whatever slot the peer named; `ref` gives
// the frame and board. Refused with nothing changed when the board holds 80
// cases, the record is not sound or names another key.
CaseLifecycleResult AddCaseFromPeer(const ObjectKey& key, const void* data, const NodeRef& ref);

// Deletes the case at card `slot` of the shown board (frame, board):
// unlinks it, removes its key, closes the slot gap, rebuilds the cards and
// repairs the board's links. kLifecycleBoardEmpty when the board is empty
// afterwards, kLifecycleRefused when there is no such case.
CaseLifecycleResult DeleteShownCase(int32_t slot, int32_t frame, int32_t board);

// The same for a case on a board that is not shown (a peer's deletion);
// a case on the shown board goes through DeleteShownCase.
CaseLifecycleResult DeleteCase(const NodeRef& ref);
