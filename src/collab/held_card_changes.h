// The changes peers made to a card this copy holds unplaced, for want of
// room on its board (board/cases/overflow_waits.h): kept with the card
// (board/cases/held_changes.h) and applied in the order they came once it
// stands. Dropped, the card would be placed without them and the copies
// would differ for good. Main thread.
#pragma once

#include "board/cases/held_changes.h"
#include "collab/change_event_queue.h"

// Whether the change names a card held here: a change of the card itself,
// its move to another board, or a link with it at either end. Then it is
// kept, and true.
bool KeepIfForAHeldCard(const IncomingChange& change);

// Once each incoming step, before the queue's head: the kept changes whose
// cards now stand land, in the order they came, each naming them where
// they stand here; those naming a card neither held nor standing (it is
// gone) are let go of.
void ApplyHeldCardChanges();
