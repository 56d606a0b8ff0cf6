// The autosave and change-event sender: once a second it counts, and every
// g_autosavePeriod seconds it saves the dirty cards of the shown board and
// sends the queued change events to the peers.
#pragma once

#include <atomic>
#include <cstdint>

// Seconds counted since the last pass.
extern std::atomic<int32_t> g_autosaveTicks;
// The count of seconds since the last pass back to 0.
void ResetAutosaveTicks();

// One pass: what the store's writer said of earlier saves is taken first
// (SettleCardSaveOutcomes); then every dirty card of the shown board, in
// drawing order, is saved once (its position, record and body) under
// g_caseStoreLock; its dirty flag
// is cleared only when the save succeeded, so a failed save is tried again
// by the next pass. While peers are connected each saved card is announced
// with a case-content event (SaveCardWithLockHeld). Cases whose creation
// the disk refused are made again (RemakeUnmadeCasesLocked), and boards,
// frames, problems and sentries in a main-thread task. Merges that waited for
// room on a board are tried again where it has come
// (MergeAgainWhereRoomIsMade). Then the queued events are sent and removed.
// Nothing at all while a board loads or without the shown board's record;
// no card while the program ends (any negative application state). The
// number of cards saved.
int AutosavePass();

// The saving half of the pass, without sending: for the main thread before
// it does something that may wait on another program. The number of cards
// saved.
int SaveDirtyCards();

// The program's last chance, once it is ending and no pass runs
// (WaitUntilAutosaveRests): the dirty cards of the shown board and the kept
// cases are saved once more, their content queued for the peers, and the
// cases, boards, frames, problems and sentries whose creation the disk
// refused made again (this runs on the main thread). The number of cases
// and other objects that still could not be written.
int SaveUnsavedCasesAtEnd();

// One second of the thread: the counters, and the pass when it is due and
// the main window runs.
void AutosaveSecond();

// Once the application state is ending: returns when no pass is under way,
// and none begins after (the tables the pass reads may then go).
void WaitUntilAutosaveRests();

// The thread body: returns only once StopAutosaveSyncThread asks it to.
void AutosaveSyncThread();

// Starts AutosaveSyncThread unless it runs already.
void StartAutosaveSyncThread();
// Ends the thread and returns once it is joined (a pass under way is
// finished first); a later start runs it again.
void StopAutosaveSyncThread();
