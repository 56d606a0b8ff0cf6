// What one copy holds of its collaboration that a landing or a save reads,
// as one whole: the versions noted of each case (content_versions.h), the
// versions kept for a peer to merge (left_versions.h), the cases waiting
// for room (overflow_waits.h) and the changes kept for the cards held for
// them (held_changes.h), the cases kept unsaved with the save
// outcomes still to hear and the failures told (card_saves.h), the
// received version whose merge is under way (received_content.h) and the
// list elements made here (made_here.h).
//
// Each piece keeps its own file and lock; this gathers them, so that they
// are taken out, put back and reset together and no piece is forgotten.
// Several copies played in one program each hold a whole session, and one
// copy's kept case, failed save or merge under way never reaches another's
// landing.
//
// Not part of it: the merges of versions a peer left that are under way
// (left_versions.h: a caller that switches copies lands them first,
// FinishLeftMerges), and the collaboration floor's own tables (peers, the
// change queues).
#pragma once

#include <memory>

#include "board/cases/card_saves.h"
#include "board/cases/content_versions.h"
#include "board/cases/held_changes.h"
#include "board/cases/left_versions.h"
#include "board/cases/made_here.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/received_content.h"

struct CollabSession {
  std::shared_ptr<NotedContentVersions> versions;
  std::shared_ptr<KeptLeftVersions> left;
  std::shared_ptr<CasesWaitingForRoom> waiting;
  std::shared_ptr<HeldCardChanges> held;
  std::shared_ptr<UnsavedCases> unsaved;
  std::shared_ptr<ReceivedMergeHere> received;
  std::shared_ptr<ElementsMadeHere> madeHere;
};

// The whole session, taken out: what stays is as after a reset. A merge
// under way keeps running and lands once the session is put back.
CollabSession TakeCollabSession();

// Puts a session in the place of the one held (a piece that is null is
// put as reset): for tests that play several copies in one program.
void PutCollabSession(CollabSession session);

// Every piece as before any session, the left versions' merges under way
// let go of too: a fixture's start and end, a simulation's fresh copies.
void ResetCollabSession();
