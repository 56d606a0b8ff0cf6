#include "board/cases/overflow_waits.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "board/cases/case_lifecycle.h"
#include "board/cases/case_slots.h"
#include "board/cases/left_versions.h"
#include "board/state/main_thread_tasks.h"
#include "platform/threads.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/timeline.h"

struct WaitingCase {
  ObjectKey key;
  NodeRef ref;
  OverflowRefusal why;
  size_t cards;  // the new cards the merge needed
};

// One entry a case, and only while it stands: no more than the boards hold.
struct CasesWaitingForRoom {
  std::vector<WaitingCase> cases;
};

namespace {

std::mutex g_waitingLock;
CasesWaitingForRoom g_waiting;  // (g_waitingLock)
std::atomic<bool> g_mergePosted{false};

void StopWaiting(const ObjectKey& key) {
  std::lock_guard guard(g_waitingLock);
  std::erase_if(g_waiting.cases, [&](const WaitingCase& c) { return SameObjectKey(c.key, key); });
}

// Whether the merge may find room now. Main thread, under g_caseStoreLock.
bool RoomMayBeMade(const WaitingCase& c) {
  switch (c.why) {
    case OverflowRefusal::kBoardFull: {
      const BoardRecord* board = GetBoardRecord(c.ref.frame, c.ref.board);
      return !board || static_cast<size_t>(BoardCaseCount(*board)) + c.cards <= size_t{kPeerCaseLimit};
    }
    case OverflowRefusal::kMonthFull: {
      const TimelineMonth* month = GetTimelineMonth(c.key.year, c.key.month);
      return !month || size_t{month->entryCount} + c.cards <= size_t{kTimelineEntries};
    }
    case OverflowRefusal::kNoFreeKey: return false;  // keys once held stay held
    case OverflowRefusal::kNotWritten: return true;
  }
  return false;
}

void MergeWaitingCases() {
  g_mergePosted.store(false);
  std::vector<WaitingCase> due;
  {
    CriticalSectionGuard store(g_caseStoreLock);
    std::lock_guard guard(g_waitingLock);
    for (const WaitingCase& c : g_waiting.cases)
      if (RoomMayBeMade(c)) due.push_back(c);
  }
  for (const WaitingCase& c : due)
    MergeVersionsKeptFor(c.key, c.ref, [key = c.key] { StopWaiting(key); });
}

}  // namespace

bool WaitForRoom(const ObjectKey& key, const NodeRef& ref, OverflowRefusal why, size_t cards) {
  std::lock_guard guard(g_waitingLock);
  for (WaitingCase& c : g_waiting.cases) {
    if (!SameObjectKey(c.key, key)) continue;
    const bool changed = c.why != why;
    c = WaitingCase{key, ref, why, cards};
    return changed;
  }
  g_waiting.cases.push_back(WaitingCase{key, ref, why, cards});
  return true;
}

void MergeAgainWhereRoomIsMade() {
  bool waiting = false;
  {
    std::lock_guard guard(g_waitingLock);
    waiting = !g_waiting.cases.empty();
  }
  if (waiting && !g_mergePosted.exchange(true)) PostMainThreadTask(MergeWaitingCases);
}

std::shared_ptr<CasesWaitingForRoom> TakeCasesWaitingForRoom() {
  std::lock_guard guard(g_waitingLock);
  auto waiting = std::make_shared<CasesWaitingForRoom>(std::move(g_waiting));
  g_waiting = CasesWaitingForRoom{};
  return waiting;
}

void PutCasesWaitingForRoom(std::shared_ptr<CasesWaitingForRoom> waiting) {
  std::lock_guard guard(g_waitingLock);
  g_waiting = waiting ? std::move(*waiting) : CasesWaitingForRoom{};
  // A task posted for the cases before is no reason to post none for these.
  g_mergePosted.store(false);
}
