// Applying the changes peers send: once a frame the main thread takes the
// oldest received change and repeats it on the local copy of the
// workspace, through the same operations a local edit uses, then refreshes
// the cards and panels that show the changed thing. Nothing applied here
// is queued for the peers again (the zoom step's own title switches aside).
//
// Every event is checked before it touches anything: a case event applies
// only to the case that holds its key on the board it names (a peer may
// leave the key out where the code names the case by place), indices and
// counts must lie within what the records hold, texts must end inside
// their fields, keys must be of the kind the code names with a date a file
// name can carry. An event that fails is dropped whole.
//
// Index of the applier's files:
//   apply_change.cpp         the queue step and the dispatch by code
//   apply_case_changes.cpp   a case's forms, picture, markers, title, status,
//                            content, links' flags, attributes and values
//   apply_board_changes.cpp  cases and boards made, deleted, renamed and
//                            moved; links; images; zoom
//   apply_list_changes.cpp   problems, elements and sentries
//   peer_value_sync.cpp      copying a case's named values to other cases
#pragma once

#include <cstdint>

#include "collab/change_event_queue.h"

// What became of one received change.
enum ApplyResult : int32_t {
  kApplyDone = 0,      // applied (a refused operation leaves the copy as it was)
  kApplyWaiting = 1,   // not yet: it stays at the head of the queue
  kApplyDropped = -1,  // unsound or naming nothing here: removed unapplied
};

// Called once per frame by the frame loop: at most one received change.
// Nothing while the queue is empty or the relation explorer is open; while
// a board loads the head waits (a case's content would otherwise be lost).
void ApplyIncomingChange();

// Applies one change (the step above without the queue).
ApplyResult ApplyChange(const IncomingChange& change);
