// Value sync between peers. A sync made here goes out as the changes it
// made to each target's values (a name and entry set, a value added, a
// value deleted, each by the value's id), which copies of this program
// apply as they do a peer's edit, add or delete of one value, so that
// changes crossing the sync end alike on every copy. A peer that does not
// mark its events takes the sync as SYNC_LINKED_VALUES or SYNC_BOARD_VALUES
// and repeats it, and such a peer's own sync arrives so: the same walk and
// copy as the card's commands (board/value_sync.h) then runs here on the
// stored records, over the applier's own list, whether or not the board is
// shown, and the shown cards' values pages follow.
#pragma once

#include <cstdint>

#include "board/cases/value_sync.h"
#include "collab/apply_change.h"
#include "collab/change_event.h"
#include "board/panels/visited_list.h"
#include "storage/node_ref.h"

extern VisitedList g_syncVisited;
// The case whose values are copied.
extern NodeRef g_syncRoot;
// No walk made: the list empty, the root zero (tests between syncs).
void ForgetSyncWalk();

// g_syncVisited := [root] and every case reachable from it by links, depth
// first in link order, each once; g_syncRoot := root.
void StartLinkedWalk(const NodeRef& root);

// g_syncRoot := source; g_syncVisited := the other cases of the source's
// board, in its own frame.
void CollectBoardCasesForSync(const NodeRef& source);

// Copies from g_syncRoot to entries 1.. of g_syncVisited (entry 0 is the
// root); nothing with at most one entry or a root without values. `stamp`
// is the one the sender's copy took (value_sync.h's CopyValuesToList).
void CopyValuesToVisited(uint64_t stamp);
// Copies from g_syncRoot to every entry; nothing with an empty list or a
// root without values.
void CopyValuesToBoard(uint64_t stamp);

// Tells the peers what a card's sync made here: the targets whose values it
// changed, each with its steps, as many targets to an event as its spare
// bytes hold. The names and entries the steps write are the source's, so
// where several targets take them they travel once, as a table ahead of
// the targets, and each step names its entry by its place in it; a target
// whose steps outgrow one event (its names written out in full) takes as
// many as its steps fill. Every name travels as the sender wrote it, so what
// a target ends with never depends on what another copy holds of the
// source. The first event is the sync event about the source, which a peer
// that does not mark its events repeats as its walk and copy; the others
// are DELETE_VALUE of an index no list reaches, which such a peer takes as
// nothing. Call it after the sync, under no lock.
void QueueValueSyncChanges(const ValueSyncChanges& changes);

// A marked DELETE_VALUE that carries a sync's steps.
bool IsValueSyncCarrier(const ChangeEvent& event);
// Such an event, or a marked sync event: what a copy of this program sent,
// applied by its steps alone, whether or not the source is here.
bool CarriesValueSyncSteps(const ChangeEvent& event);
// Applies such an event: keeps the table entries it carries and applies
// the steps it carries to its targets, by the values' ids. A target whose
// steps name an entry this copy did not receive is left as it is.
ApplyResult ApplySyncCarrier(const ChangeEvent& event);
