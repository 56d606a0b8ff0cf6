// Changes peers made to a card this copy holds unplaced, for want of room
// on its board (board/cases/overflow_waits.h): the card's maker renamed
// it, set its status or a field, or deleted it, while it waited here.
// Dropped, the card would be placed without them and the copies would
// differ for good; kept, they land in the order they came once the card
// stands. Its content versions are not kept here: they replace the held
// card itself.
//
// Kept and applied on the main thread (the incoming step); a session's end
// may let go of them from the thread that ends it, so the list has a leaf
// lock of its own, never held while a change is applied.
#pragma once

#include <cstddef>

#include "collab/change_event_queue.h"

// Keeps a change of a held card after those kept before it.
void KeepHeldCardChange(const IncomingChange& change);

// Once each incoming step, before the queue's head: the kept changes whose
// card now stands land, in the order they came; those whose card is
// neither held nor standing (it is gone) are let go of. Main thread.
void ApplyHeldCardChanges();

// How many are kept.
size_t HeldCardChangeCount();

// None kept: a session's end, or a fixture's. Any thread.
void ForgetHeldCardChanges();
