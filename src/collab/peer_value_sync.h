// Value sync from peers: a peer copied the named values of one case to the
// cases its links reach, or to every other case of its board; the same
// copy is repeated here on the stored records, whether or not the board is
// shown, and the shown cards' values pages follow.
//
// What is copied per value j below the source's count: its 16-byte name
// and its 16-byte stacked entry; then the target's count := the source's.
// The int32 values themselves stay as each target had them.
#pragma once

#include <cstdint>

#include "storage/node_ref.h"

// The visited list holds this many cases; a walk or a board collection
// stops adding once it is full.
inline constexpr int32_t kSyncVisitedCapacity = 100;

struct SyncVisitedList {
  int32_t count = 0;
  NodeRef entries[kSyncVisitedCapacity] = {};
};
extern SyncVisitedList g_syncVisited;
// The case whose values are copied.
extern NodeRef g_syncRoot;

// Copies the link targets of a stored case to destination (room for
// kLinkSlots); the link count, 0 without links or case.
int32_t CollectCaseLinks(NodeRef* destination, const NodeRef& node);

// 0 when frame, board and slot are equal (the kind is not compared), else -1.
int32_t SameCaseLocation(const NodeRef& a, const NodeRef& b);

// 0 when the case is in g_syncVisited, else -1.
int32_t IsSyncVisited(const NodeRef& node);

// g_syncVisited := [root] and every case reachable from it by links, depth
// first in link order, each once; g_syncRoot := root.
void StartLinkedWalk(const NodeRef& root);
// Appends node and walks on from it; 1 + the greatest depth of its visits.
int32_t VisitLinkedCase(const NodeRef& root, const NodeRef& node);

// g_syncRoot := source; g_syncVisited := the other cases of the source's
// board, in its own frame.
void CollectBoardCasesForSync(const NodeRef& source);

// Copies from g_syncRoot to entries 1.. of g_syncVisited (entry 0 is the
// root); nothing with at most one entry or a root without values.
void CopyValuesToVisited();
// Copies from g_syncRoot to every entry; nothing with an empty list or a
// root without values.
void CopyValuesToBoard();
