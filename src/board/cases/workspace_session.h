// The tables one open workspace holds besides its stores, as one whole:
// the versions noted of each case (content_versions.h), the versions kept
// for a peer to merge (left_versions.h), the cases waiting for room
// (overflow_waits.h) and the changes kept for the cards held for them
// (held_changes.h), the cases kept unsaved with the save outcomes still to
// hear and the failures told (card_saves.h), the received version whose
// merge is under way (received_content.h) and the list elements made here
// (made_here.h).
//
// The program holds one session, begun empty as a workspace opens and
// emptied as it closes (waiting_merges_file.h); each piece reaches its own
// table through it. Most of it is the workspace's, collaborating or not:
// what waits is read from the workspace at its open and written at its
// close. Only the received merge is let go of when a collaboration ends
// (collab/hosting.h).
//
// Each piece keeps its own file and lock, and its table stays where it is
// for the program's life: a thread that reaches a table while the contents
// are taken out or put back (tests that play several copies in one
// program, each holding a whole session) takes the piece's lock as always
// and finds one copy's contents or another's, never a table that went.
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

struct WorkspaceSession {
  std::shared_ptr<NotedContentVersions> versions;
  std::shared_ptr<KeptLeftVersions> left;
  std::shared_ptr<CasesWaitingForRoom> waiting;
  std::shared_ptr<HeldCardChanges> held;
  std::shared_ptr<UnsavedCases> unsaved;
  std::shared_ptr<ReceivedMergeHere> received;
  std::shared_ptr<ElementsMadeHere> madeHere;
};

// The program's session: every piece there from the first call on, none
// ever replaced. A piece reads and changes its own table only under its
// lock.
const WorkspaceSession& TheWorkspaceSession();

// What the session holds, taken out: what stays is as after a reset. A
// merge under way keeps running and lands once its contents are put back.
WorkspaceSession TakeWorkspaceSession();

// Puts contents in the place of those the session holds (a piece that is
// null is put as reset): for tests that play several copies in one
// program.
void PutWorkspaceSession(WorkspaceSession session);

// Every table empty, the left versions' merges under way let go of too:
// a workspace's open and close, a fixture's start and end, a simulation's
// fresh copies.
void ResetWorkspaceSession();
