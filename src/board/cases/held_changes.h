// Changes peers made to a card this copy holds unplaced, for want of room
// on its board (overflow_waits.h): the card's maker renamed it, set its
// status or a field, moved it to another board, linked it or deleted it
// while it waited here. They are kept with the card, as long as it waits,
// past the collaboration's end and a restart (waiting_merges_file.h keeps
// them in the workspace), and land in the order they came once the card
// stands (collab/held_card_changes.h applies them). Its content versions
// are not kept here: they replace the held card itself.
//
// A leaf lock of its own: the main thread keeps and lets go of them, the
// thread that writes the file of waiting merges copies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "collab/change_event.h"

// One change kept, numbered in the order it came. Only the event is kept:
// no change a held card waits for carries data (its content versions
// replace the card, see above).
struct HeldChange {
  uint64_t serial;
  ChangeEvent event;
};

struct HeldCardChanges {
  std::vector<HeldChange> changes;  // in the order they came
  uint64_t nextSerial = 1;
};

// Keeps a change of a held card after those kept before it.
void KeepHeldCardChange(const ChangeEvent& event);

// A copy of those kept, in the order they came.
std::vector<HeldChange> CopyHeldCardChanges();

// Those with these serials landed or went with their card: kept no more.
void LetGoOfHeldCardChanges(const std::vector<uint64_t>& serials);

// How many are kept.
size_t HeldCardChangeCount();

// None kept: the workspace closes, or a fixture's end.
void ForgetHeldCardChanges();

// Taken out (none is left) or put in the place of those kept: for the
// file that keeps them past the program's end and for tests that play
// several copies in one program. Part of the workspace's session
// (workspace_session.h), which holds one made empty.
std::shared_ptr<HeldCardChanges> NewHeldCardChanges();
std::shared_ptr<HeldCardChanges> TakeHeldCardChanges();
void PutHeldCardChanges(std::shared_ptr<HeldCardChanges> held);
