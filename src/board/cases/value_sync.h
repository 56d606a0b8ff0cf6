// The association walk and value sync: a visited list filled with every
// case reachable through links (or every other case of a board), and one
// case's named values copied to the cases of that list. The card's sync
// commands run it over the card's own list and hand back the value changes
// they made, which the peers receive one by one; an older peer's sync
// (which asks every copy to repeat it) runs the copy over the applier's
// list.
//
// Cases that are not loaded are neither walked nor listed; a walk or
// collection stops adding once the list is full (visited_list.h).
//
// Main (UI) thread only; copies are saved under g_caseStoreLock.
#pragma once

#include <cstdint>
#include <vector>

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

// One change a value sync made to a target's list, with what the peers
// need to make the same change whatever crossed it: a name step gives the
// value with id `id` the source's name and stacked entry, in the order of
// the sync's stamp against the edits of that name; an add makes a value
// with a new id (placed by its id, a cleared entry, number 0) whose name
// step follows; a delete removes the value with id `id`. `index` is where
// the value stood here when the step was taken, for a peer that goes by
// index.
enum ValueSyncStepKind : uint8_t { kValueSyncName, kValueSyncAdd, kValueSyncDelete };
struct ValueSyncStep {
  ValueSyncStepKind kind = kValueSyncName;
  NodeRef target{};
  int32_t index = 0;
  uint64_t id = 0;
  char name[16] = {};    // name steps and adds
  OverlayValue entry{};  // name steps
  int32_t number = 0;    // name steps: the number the value keeps here
};
// What a card's sync changed, in the order it changed it, and the stamp
// its names took (0 and nothing when it copied nothing).
struct ValueSyncChanges {
  uint64_t stamp = 0;
  std::vector<ValueSyncStep> steps;
  NodeRef source{};     // the case whose values were copied
  bool linked = false;  // to its linked cases (else to its board)
};

// An older peer's sync, repeated here: copies the source's value names and
// stacked amounts (and its value count) to the entries of `visited` from
// `first` on, saving each; the targets' own values stay. Nothing when no
// entry is left or the source holds no values; after a copy every shown
// card measures its values page again.
//
// Every copy of the workspace repeats that sync and must end alike though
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
// own case) / to every visited case: each target's values at the source's
// indexes take the source's names and entries where they differ, the
// values it lacks are added after its own, and those past the source's
// count are deleted. The changes come back as steps for the peers: each
// lands on every copy as a peer's edit, add or delete of one value does
// (apply_case_changes.cpp uses the same calls), so a change to the source
// or the targets crossing the sync, or another sync, ends alike everywhere.
// The names take a stamp after every name stamp of the targets, so they
// land here.
ValueSyncChanges SyncValuesToLinked(CCaseView& view);
ValueSyncChanges SyncValuesToBoard(CCaseView& view);
// The card's two sync commands whole: the walk from the card's own case
// (its links / its board), then the copy above.
ValueSyncChanges WalkAndSyncLinked(CCaseView& view);
ValueSyncChanges CollectAndSyncBoard(CCaseView& view);
