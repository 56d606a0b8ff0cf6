// The visited list of the association walk and the board collection: the
// card's own for its sync commands, the applier's for a peer's sync.
//
// Room for every other case of a full board (109), so a board's value sync
// reaches all of them; a walk stops adding once it is full, so every peer
// stops at the same case.
#pragma once

#include <cstdint>

#include "storage/capacities.h"
#include "storage/node_ref.h"
#include "storage/related_nodes.h"

inline constexpr int32_t kVisitedCapacity = kCaseSlots;

struct VisitedList {
  int32_t count = 0;
  NodeRef entries[kVisitedCapacity] = {};
};

// Adds a case; false (nothing added) when the list is full.
inline bool AddVisited(VisitedList& list, const NodeRef& ref) {
  if (list.count < 0 || list.count >= kVisitedCapacity) return false;
  list.entries[list.count++] = ref;
  return true;
}

// 0 when a case with the same frame, board and slot is in the list, else -1.
inline int32_t IsVisited(const VisitedList& list, const NodeRef& ref) {
  const int32_t n = list.count < kVisitedCapacity ? list.count : kVisitedCapacity;
  for (int32_t i = 0; i < n; ++i)
    if (SameCase(list.entries[i], ref)) return 0;
  return -1;
}
