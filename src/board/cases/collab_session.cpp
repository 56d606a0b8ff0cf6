#include "board/cases/collab_session.h"

#include <utility>

// One piece at a time, each under its own locks only, taken as the locks
// list orders them (the kept cases under the store's lock, then their
// outcomes and failures); no piece's lock is held while another's is taken.
CollabSession TakeCollabSession() {
  CollabSession session;
  session.received = TakeReceivedMerge();
  session.unsaved = TakeUnsavedCases();
  session.left = TakeLeftVersions();
  session.waiting = TakeCasesWaitingForRoom();
  session.held = TakeHeldCardChanges();
  session.versions = TakeContentVersions();
  session.madeHere = TakeElementsMadeHere();
  return session;
}

void PutCollabSession(CollabSession session) {
  PutReceivedMerge(std::move(session.received));
  PutUnsavedCases(std::move(session.unsaved));
  PutLeftVersions(std::move(session.left));
  PutCasesWaitingForRoom(std::move(session.waiting));
  PutHeldCardChanges(std::move(session.held));
  PutContentVersions(std::move(session.versions));
  PutElementsMadeHere(std::move(session.madeHere));
}

void ResetCollabSession() {
  ForgetLeftMerges();
  PutCollabSession(CollabSession{});
}
