// What the change applier's files share: the per-group steps the dispatch
// calls and the checks and refreshes every group uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "collab/apply_change.h"
#include "collab/change_event.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"

// A case event's case: the loaded case on the event's frame and board that
// holds the event's key, at the event's slot or, when slots differ between
// the peers, wherever on that board it lies. False when no case there
// holds the key (then the event is dropped). Without a key (all zero, or
// not listed by the code of an unmarked event), for the codes that may
// leave it out, the loaded case at the event's slot.
bool FindEventCase(const ChangeEvent& event, NodeRef* found);

// True when a text field ends inside itself.
bool FieldEnds(const char* field, size_t size);


// The open assessment windows that hold the case recompute.
void RefreshAssessments(const NodeRef& ref);

// The top card collects its referencing problems and element references
// again (when the shown board has cards).
void RefreshReferences();

// The groups. `ref` is the case FindEventCase found.
ApplyResult ApplyCaseChange(const IncomingChange& change, const NodeRef& ref);
ApplyResult ApplyCaseContent(const IncomingChange& change, const NodeRef& ref);
ApplyResult ApplyNewCase(const IncomingChange& change);
ApplyResult ApplyDeleteCase(const NodeRef& ref);
ApplyResult ApplyBoardChange(const IncomingChange& change);
ApplyResult ApplyListChange(const ChangeEvent& event);
ApplyResult ApplyValueSync(const ChangeEvent& event, const NodeRef& ref);
