// A peer's NEW_CASE landing on the board it names. A card another copy
// made for the rest of a merge past a card's size (content_overflow.h) is
// told of as it lands, as on the copy that made it; where this board has no
// room for it, it is held with the case it continues, which keeps its own
// text whole and waits (overflow_waits.h): the versions sent after the
// card lack the text moved into it, and would take that text off every
// card here. Any other card a full board cannot take is refused, and the
// user told: the copies differ by it.
#pragma once

#include "board/cases/case_lifecycle.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"

// `data`: the record and body the event carries. Refused as
// AddCaseFromPeer refuses, a held card included.
CaseLifecycleResult AddReceivedCase(const ObjectKey& key, const void* data, const NodeRef& where);
