/*
 * Keeps, per case key, the cases whose merge of a peer's change was refused for lack of room,
 * together with the continuation cards held for them. The list belongs to the open workspace's
 * session and is guarded by g_waitingLock. MergeAgainWhereRoomIsMade posts one main-thread task
 * that checks each case's reason again and places its held cards. Once all of a case's cards are
 * placed, the task merges the versions kept for it, and the case leaves the list when that merge
 * completes. Where both locks are held, g_caseStoreLock is taken first.
 */
#include "board/cases/overflow_waits.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "board/cases/case_lifecycle.h"
#include "board/cases/case_slots.h"
#include "board/cases/content_order.h"
#include "board/cases/content_overflow.h"
#include "board/cases/held_changes.h"
#include "board/cases/left_versions.h"
#include "board/cases/workspace_session.h"
#include "board/state/main_thread_tasks.h"
#include "platform/gbk.h"
#include "platform/threads.h"
#include "storage/case_store.h"
#include "storage/store_file.h"
#include "storage/frame_board.h"
#include "storage/timeline.h"

namespace {

std::mutex g_waitingLock;

// The open workspace's (workspace_session.h), under g_waitingLock.
std::vector<WaitingCase>& Waiting() { return TheWorkspaceSession().waiting->cases; }
// True from a post until its task starts, so calls in between post nothing more; the task clears
// it first, so a call made during its run posts again.
std::atomic<bool> g_mergePosted{false};

void StopWaiting(const ObjectKey& key) {
  std::lock_guard guard(g_waitingLock);
  std::erase_if(Waiting(), [&](const WaitingCase& c) { return SameObjectKey(c.key, key); });
}

// Whether the merge may find room now. Main thread, under g_caseStoreLock.
bool RoomMayBeMade(const WaitingCase& c) {
  switch (c.why) {
    case OverflowRefusal::kBoardFull: {
      const BoardRecord* board = GetBoardRecord(c.ref.frame, c.ref.board);
      // Asks room for the larger of the two counts: with cards 1 and three cards held, room for
      // three is asked. A board that cannot be found counts as room.
      const size_t cards = std::max(c.cards, c.held.size());
      return !board || static_cast<size_t>(BoardCaseCount(*board)) + cards <= size_t{kPeerCaseLimit};
    }
    case OverflowRefusal::kMonthFull: {
      const TimelineMonth* month = GetTimelineMonth(c.key.year, c.key.month);
      // A missing month counts as room too; otherwise the month's entries plus the cards must fit
      // within kTimelineEntries.
      return !month || size_t{month->entryCount} + c.cards <= size_t{kTimelineEntries};
    }
    case OverflowRefusal::kNoFreeKey: return false;  // keys once held stay held
    case OverflowRefusal::kNotWritten: return true;
  }
  return false;
}

// Places the cards held for the case, each as it came. False while any
// could not be placed: those stay held.
bool PlaceHeldCards(const WaitingCase& c) {
  std::vector<HeldCard> left;
  for (const HeldCard& card : c.held) {
    NodeRef at{kNodeCase, c.ref.frame, c.ref.board, 0};
    bool placed = false;
    {
      CriticalSectionGuard store(g_caseStoreLock);
      placed = FindCaseOnItsBoard(card.key, at);
    }
    // The store lock is not held across AddCaseFromPeer; it is taken again only to tell the user
    // which case the new card continues.
    if (!placed && AddCaseFromPeer(card.key, card.data.data(), at) == kLifecycleOk) {
      CriticalSectionGuard store(g_caseStoreLock);
      NodeRef owner = c.ref;
      const CaseRecord* record = reinterpret_cast<const CaseRecord*>(card.data.data());
      if (FindCaseOnItsBoard(c.key, owner)) {
        const CaseRecord* shown = GetCaseRecord(owner);
        TellContinuedIn(FieldText(shown->title, sizeof shown->title), FieldText(record->title, sizeof record->title));
      }
      placed = true;
    }
    if (!placed) left.push_back(card);
  }
  const bool all = left.empty();
  std::lock_guard guard(g_waitingLock);
  for (WaitingCase& w : Waiting())
    if (SameObjectKey(w.key, c.key)) w.held = std::move(left);
  return all;
}

void MergeWaitingCases() {
  g_mergePosted.store(false);
  std::vector<WaitingCase> due;
  {
    CriticalSectionGuard store(g_caseStoreLock);
    std::lock_guard guard(g_waitingLock);
    for (WaitingCase& c : Waiting()) {
      // A case moved to another board since waits for room there.
      if (c.held.empty()) FindCaseOnAnyBoard(c.key, c.ref);
      // Copies are taken under both locks; placing the cards and merging run below with neither
      // lock held.
      if (RoomMayBeMade(c)) due.push_back(c);
    }
  }
  for (const WaitingCase& c : due)
    if (PlaceHeldCards(c)) MergeVersionsKeptFor(c.key, c.ref, [key = c.key] { StopWaiting(key); });
}

}  // namespace

bool WaitForRoom(const ObjectKey& key, const NodeRef& ref, OverflowRefusal why, size_t cards) {
  std::lock_guard guard(g_waitingLock);
  for (WaitingCase& c : Waiting()) {
    if (!SameObjectKey(c.key, key)) continue;
    const bool changed = c.why != why;
    // An entry already listed for the key takes the new ref, reason and count but keeps its held
    // cards; the result is true only when the reason changed or the entry is new.
    c = WaitingCase{key, ref, why, cards, std::move(c.held)};
    return changed;
  }
  Waiting().push_back(WaitingCase{key, ref, why, cards, {}});
  return true;
}

bool HoldContinuation(const ObjectKey& key, const NodeRef& ref, const ObjectKey& card, size_t index,
                      std::vector<char> data) {
  std::lock_guard guard(g_waitingLock);
  std::vector<WaitingCase>& waiting = Waiting();
  auto it = std::find_if(waiting.begin(), waiting.end(),
                         [&](const WaitingCase& c) { return SameObjectKey(c.key, key); });
  if (it == waiting.end())
    it = waiting.insert(waiting.end(), WaitingCase{key, ref, OverflowRefusal::kBoardFull, 0, {}});
  const bool told = !it->held.empty();
  // One a place after the case: a later card for it replaces the one held.
  std::erase_if(it->held, [&](const HeldCard& c) { return c.index == index || SameObjectKey(c.key, card); });
  it->held.push_back(HeldCard{card, index, std::move(data)});
  // True only for the first card held for the case, that is, when nothing was held before this
  // call.
  return !told;
}

bool UpdateHeldContinuation(const ObjectKey& card, const void* data, bool recordOnly) {
  const auto* record = static_cast<const CaseRecord*>(data);
  // data holds a case record followed by its body at kCaseRecordSize, laid out as each held copy
  // is.
  const auto* body = reinterpret_cast<const CaseBody*>(static_cast<const char*>(data) + kCaseRecordSize);
  std::lock_guard guard(g_waitingLock);
  for (WaitingCase& c : Waiting()) {
    for (HeldCard& held : c.held) {
      if (!SameObjectKey(held.key, card)) continue;
      const auto* heldRecord = reinterpret_cast<const CaseRecord*>(held.data.data());
      const auto* heldBody = reinterpret_cast<const CaseBody*>(held.data.data() + kCaseRecordSize);
      // Versions of one card may cross on their way here: the one that
      // orders last stands, as it does on every copy that has the card.
      if (!ContentOrdersAfter(*record, recordOnly ? *heldBody : *body, *heldRecord, heldBody)) return true;
      const auto* bytes = static_cast<const char*>(data);
      // Without recordOnly, as many bytes as the held copy has are copied, so data must be at
      // least that long.
      std::copy(bytes, bytes + (recordOnly ? kCaseRecordSize : held.data.size()), held.data.begin());
      return true;
    }
  }
  return false;
}

bool WaitsForContinuation(const ObjectKey& key) {
  std::lock_guard guard(g_waitingLock);
  return std::ranges::any_of(Waiting(),
                             [&](const WaitingCase& c) { return !c.held.empty() && SameObjectKey(c.key, key); });
}

bool WaitsForRoomToMerge(const ObjectKey& key) {
  std::lock_guard guard(g_waitingLock);
  return std::ranges::any_of(Waiting(), [&](const WaitingCase& c) { return SameObjectKey(c.key, key); });
}

void MergeAgainWhereRoomIsMade() {
  bool waiting = false;
  {
    std::lock_guard guard(g_waitingLock);
    waiting = !Waiting().empty();
  }
  // Posts only when some case waits and no task is already pending.
  if (waiting && !g_mergePosted.exchange(true)) PostMainThreadTask(MergeWaitingCases);
}

std::shared_ptr<CasesWaitingForRoom> NewCasesWaitingForRoom() { return std::make_shared<CasesWaitingForRoom>(); }

std::shared_ptr<CasesWaitingForRoom> TakeCasesWaitingForRoom() {
  auto waiting = NewCasesWaitingForRoom();
  std::lock_guard guard(g_waitingLock);
  waiting->cases.swap(Waiting());
  return waiting;
}

void PutCasesWaitingForRoom(std::shared_ptr<CasesWaitingForRoom> waiting) {
  std::lock_guard guard(g_waitingLock);
  Waiting() = waiting ? std::move(waiting->cases) : std::vector<WaitingCase>{};
  // A task posted for the cases before is no reason to post none for these.
  g_mergePosted.store(false);
}

bool HoldsContinuation(const ObjectKey& card) {
  std::lock_guard guard(g_waitingLock);
  return std::ranges::any_of(Waiting(), [&](const WaitingCase& c) {
    return std::any_of(c.held.begin(), c.held.end(), [&](const HeldCard& h) { return SameObjectKey(h.key, card); });
  });
}

std::vector<WaitingCase> CopyCasesWaitingForRoom() {
  std::lock_guard guard(g_waitingLock);
  // Returns a copy, so callers can read it without g_waitingLock, as WhatWaitsText does before it
  // takes the store lock.
  return Waiting();
}

std::string WhatWaitsText() {
  const std::vector<WaitingCase> waiting = CopyCasesWaitingForRoom();
  if (waiting.empty()) return {};
  std::string titles;
  size_t held = 0;
  {
    CriticalSectionGuard store(g_caseStoreLock);
    for (const WaitingCase& c : waiting) {
      NodeRef at = c.ref;
      const CaseRecord* record = FindCaseOnAnyBoard(c.key, at) ? GetCaseRecord(at) : nullptr;
      titles += "「" + std::string(record ? FieldText(record->title, sizeof record->title) : "") + "」";
      held += c.held.size();
    }
  }
  // The user text counts the waiting cases and quotes their titles; it adds the held new cards and
  // the held changes to them only when there are any.
  std::string text = FormatText("有 %zu 张卡片在等待白板腾出位置后并入协作者的修改：", waiting.size()) + titles;
  if (held > 0) text += FormatText("；协作者为续写它们新建的 %zu 张卡片尚未放入", held);
  if (const size_t changes = HeldCardChangeCount(); changes > 0)
    text += FormatText("，另有协作者对这些新卡片的 %zu 项修改", changes);
  return text + "。白板上腾出位置（删除或移走一张卡片）后会自动放入并并入；在此之前卡片保留这台电脑上的全部内容。";
}
