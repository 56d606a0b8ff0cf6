// The association walk and value sync: a visited list filled with every
// case reachable through links (or every other case of a board), and one
// case's named values copied to the cases of that list. The card's sync
// commands run it over the card's own list; a peer's sync runs the same
// code over the applier's list, so both write the same files.
//
// Cases that are not loaded are neither walked nor listed; a walk or
// collection stops adding once the list is full (visited_list.h).
//
// Main (UI) thread only; copies are saved under g_caseStoreLock.
#pragma once

#include <cstdint>

#include "board/panels/visited_list.h"
#include "storage/case_record.h"
#include "storage/node_ref.h"

class CCaseView;

// visited := root and every case reachable from it, depth-first in link
// order, each once. 0.
int32_t WalkLinks(VisitedList& visited, const NodeRef& root);
// Appends `node` and walks on; 1 + the largest depth of its unvisited
// targets (1 without any).
int32_t WalkFrom(VisitedList& visited, const NodeRef& root, const NodeRef& node);
// visited := the other loaded cases of the case's own board (its frame). 0.
int32_t CollectBoardCases(VisitedList& visited, const NodeRef& ref);

// Copies the source's value names and stacked amounts (and its value
// count) to the entries of `visited` from `first` on, saving each; the
// targets' own values stay. Nothing when no entry is left or the source
// holds no values; after a copy every shown card measures its values page
// again.
//
// Every copy of the workspace repeats the sync and must end alike though
// edits of the targets' values cross it: a target keeps the ids and numbers
// of the values it has (a crossing edit still finds its value), and takes
// the names and entries in the order of `stamp` against their edits
// (value_order.h; 0, a peer that sends no stamp: always). The values it
// gains take the source's ids; those past the source's count are cleared.
void CopyValuesToList(const CaseRecord& source, const VisitedList& visited, int32_t first, uint64_t stamp);

// Every card of the shown board recomputes its values page's scroll
// metrics, from the last card in drawing order to the top card.
void RefreshValuePages();

// The card's commands, over the card's own list.
int32_t WalkLinks(CCaseView& view, const NodeRef& root);
int32_t WalkFrom(CCaseView& view, const NodeRef& root, const NodeRef& node);
int32_t CollectBoardCases(CCaseView& view, const NodeRef& ref);
int32_t IsVisited(const CCaseView& view, const NodeRef& ref);
// Copy the card's values to every visited case after the root (the card's
// own case) / to every visited case, with a stamp after every name stamp
// of the targets. The stamp the copy took (0 when it copied nothing),
// which the event telling the peers carries.
uint64_t SyncValuesToLinked(CCaseView& view);
uint64_t SyncValuesToBoard(CCaseView& view);
