#include "board/cases/autosave_sync.h"

#include <algorithm>
#include <new>
#include <thread>

#include "board/cards/case_view_tables.h"
#include "board/cases/card_saves.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/waiting_merges_file.h"
#include "board/state/app_state.h"
#include "board/state/board_load_progress.h"
#include "board/state/main_thread_tasks.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/change_event_queue.h"
#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/stoppable_thread.h"
#include "platform/threads.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/unmade_objects.h"

std::atomic<int32_t> g_autosaveTicks{0};

void ResetAutosaveTicks() { g_autosaveTicks = 0; }

namespace {

// The boards, frames, problems and sentries whose creation the disk
// refused, made again on the main thread, which alone changes their tables.
void RemakeUnmadeListsSoon() {
  if (!AnyUnmadeOfKind(kKindBoard) && !AnyUnmadeOfKind(kKindFrameHeader) &&
      !AnyUnmadeOfKind(kKindProblem) && !AnyUnmadeOfKind(kKindSentry) && !AnyUnmadeOfKind(kKindTimelineMonth))
    return;
  try {
    PostMainThreadTask([] {
      RemakeUnmadeFramesAndBoardsLocked();
      RemakeUnmadeProblems();
      RemakeUnmadeSentries();
    });
  } catch (const std::bad_alloc&) {
    // The next pass posts it again.
  }
}

// Passes under way on the thread; the program's end waits for none.
std::atomic<int32_t> g_passesRunning{0};

bool BoardLoading() { return g_boardLoadProgress < 100.0f; }

enum CardSave { kCardClean, kCardSaved, kCardUnsaved };

// Saves one card (and queues its content for the peers) when it is dirty
// and nothing stands in the way; under g_caseStoreLock, which every freeing
// of a card takes too. `ending`: the program's own last save, which the end
// of the program does not stop.
CardSave SaveDirtyCard(int orderIndex, bool ending) {
  CriticalSectionGuard guard(g_caseStoreLock);
  if (BoardLoading() || g_caseViewCount <= 0 || (!ending && IsAppEnding(g_appState))) return kCardClean;
  const int32_t slot = g_caseViewOrder[orderIndex];
  if (slot < 0 || slot >= kCaseSlots) return kCardClean;
  CCaseView* view = g_caseViews[slot];
  if (!view || view->body.dirty == 0) return kCardClean;
  const NodeRef ref{0, g_currentFrame, ShownBoard(), slot};
  if (!GetCaseRecord(ref)) return kCardClean;
  // Still dirty after a failure: the next pass tries again.
  return SaveCardWithLockHeld(*view, 2, ref) == kCaseOk ? kCardSaved : kCardUnsaved;
}

// The dirty cards saved; -1 when the pass does nothing at all. `unsaved`
// counts those whose save failed.
int SaveDirtyCardsOfShownBoard(bool ending = false, int* unsaved = nullptr) {
  int count = 0;
  {
    // Board records and card views change under this lock on other threads.
    CriticalSectionGuard guard(g_caseStoreLock);
    if (BoardLoading() || !GetBoardRecord(g_currentFrame, ShownBoard())) return -1;
    count = g_caseViewCount;
  }
  int saved = 0;
  for (int i = 0; i < count && i < kCaseViewOrderSize; ++i) {
    const CardSave result = SaveDirtyCard(i, ending);
    if (result == kCardSaved) ++saved;
    if (result == kCardUnsaved && unsaved) ++*unsaved;
  }
  return saved;
}

}  // namespace

int AutosavePass() {
  // What the writer said of earlier saves first: a refused one is saved
  // again in this pass, even when no task could be posted to take it.
  SettleCardSaveOutcomes();
  const int saved = SaveDirtyCardsOfShownBoard();
  if (saved < 0) return 0;
  SaveKeptCasesLocked();
  RemakeUnmadeCasesLocked();
  RemakeUnmadeListsSoon();
  MergeAgainWhereRoomIsMade();
  SaveWaitingMerges();
  SendQueuedChangeEvents();
  return saved;
}

int SaveDirtyCards() { return std::max(0, SaveDirtyCardsOfShownBoard()); }

int SaveUnsavedCasesAtEnd() {
  int unsaved = 0;
  SaveDirtyCardsOfShownBoard(/*ending=*/true, &unsaved);
  const int kept = SaveKeptCasesLocked();
  RemakeUnmadeCasesLocked();
  RemakeUnmadeFramesAndBoardsLocked();
  RemakeUnmadeProblems();
  RemakeUnmadeSentries();
  // What the disk refuses of them counts too: the end waits for the writer.
  const int refused = SettleCardSaves();
  // Every object still noted: the remakes let go of those gone since.
  int unmade = UnmadeCaseCountLocked();
  for (const UnmadeObject& object : UnmadeObjects()) unmade += !IsCaseKind(object.key.kind);
  return unsaved + kept + refused + unmade;
}

void AutosaveSecond() {
  ++g_autosaveTicks;
  if (g_noThrottleSeconds > 0) --g_noThrottleSeconds;
  if (g_autosaveTicks < g_autosavePeriod) return;
  // Counted before the state is read: the end of the program reads them the
  // other way round, so a pass either sees the end or is waited for. Before
  // the frame loop runs (a workspace still loading) there is nothing to save.
  g_passesRunning.fetch_add(1);
  const int32_t state = g_appState;
  if (state != kAppStarting && !IsAppEnding(state)) AutosavePass();
  g_passesRunning.fetch_sub(1);
  g_autosaveTicks = 0;
}

void WaitUntilAutosaveRests() {
  while (g_passesRunning.load() > 0) std::this_thread::yield();
}

namespace {

StoppableThread& g_syncThread = *new StoppableThread;

}  // namespace

void AutosaveSyncThread() {
  while (g_syncThread.SleepWhileRunning(1000)) AutosaveSecond();
}

void StartAutosaveSyncThread() { g_syncThread.Start(AutosaveSyncThread); }

void StopAutosaveSyncThread() { g_syncThread.Stop(); }
