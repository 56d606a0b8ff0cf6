#include "board/cases/workspace_session.h"

#include <utility>

const WorkspaceSession& TheWorkspaceSession() {
  static const WorkspaceSession session{NewNotedContentVersions(), NewKeptLeftVersions(),
                                        NewCasesWaitingForRoom(),  NewHeldCardChanges(),
                                        NewUnsavedCases(),         NewReceivedMergeHere(),
                                        NewElementsMadeHere()};
  return session;
}

// One piece at a time, each under its own locks only, taken as the locks
// list orders them (the kept cases under the store's lock, then their
// outcomes and failures); no piece's lock is held while another's is taken.
WorkspaceSession TakeWorkspaceSession() {
  WorkspaceSession session;
  session.received = TakeReceivedMerge();
  session.unsaved = TakeUnsavedCases();
  session.left = TakeLeftVersions();
  session.waiting = TakeCasesWaitingForRoom();
  session.held = TakeHeldCardChanges();
  session.versions = TakeContentVersions();
  session.madeHere = TakeElementsMadeHere();
  return session;
}

void PutWorkspaceSession(WorkspaceSession session) {
  PutReceivedMerge(std::move(session.received));
  PutUnsavedCases(std::move(session.unsaved));
  PutLeftVersions(std::move(session.left));
  PutCasesWaitingForRoom(std::move(session.waiting));
  PutHeldCardChanges(std::move(session.held));
  PutContentVersions(std::move(session.versions));
  PutElementsMadeHere(std::move(session.madeHere));
}

void ResetWorkspaceSession() {
  ForgetLeftMerges();
  PutWorkspaceSession(WorkspaceSession{});
}
