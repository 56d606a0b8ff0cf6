#include "collab/held_card_changes.h"

#include <cstdint>
#include <deque>
#include <mutex>

#include "board/cards/map_markers.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/value_order.h"
#include "board/state/board_load_progress.h"
#include "collab/apply_steps.h"
#include "storage/case_grid.h"

namespace {

std::mutex g_heldLock;
std::deque<IncomingChange> g_held;  // (g_heldLock)
uint64_t g_forgotten = 0;           // how often let go of (g_heldLock)

// A value or marker the card already holds: a version of the card that
// came after the change holds what the change added, and the card was
// placed with it. Added again it would stand twice.
bool AddedAlready(const IncomingChange& change, const NodeRef& ref) {
  const ChangeEvent& event = change.event;
  const CaseRecord* record = GetCaseRecord(ref);
  if (!record) return false;
  CriticalSectionGuard guard(g_caseStoreLock);
  if (event.code == ADD_VALUE) {
    const uint64_t id = ChangeEventValueId(event);
    return id != 0 && FindValueById(*record, id) >= 0;
  }
  if (event.code == ADD_MARKER) {
    const uint64_t id = ChangeEventMarkerId(event);
    return id != 0 && FindMarkerById(*record, id) >= 0;
  }
  return false;
}

}  // namespace

void KeepHeldCardChange(const IncomingChange& change) {
  std::lock_guard guard(g_heldLock);
  g_held.push_back(change);
}

void ApplyHeldCardChanges() {
  // The board's cards and records are being made: nothing is looked up.
  if (g_boardLoadProgress.load() < 100) return;
  std::deque<IncomingChange> kept;
  uint64_t forgotten = 0;
  {
    std::lock_guard guard(g_heldLock);
    if (g_held.empty()) return;
    kept.swap(g_held);
    forgotten = g_forgotten;
  }
  // Each card's changes keep their order: one that must wait holds back
  // every later change of its card.
  std::deque<IncomingChange> left;
  const auto behindOne = [&](const IncomingChange& change) {
    for (const IncomingChange& earlier : left)
      if (SameObjectKey(earlier.event.key, change.event.key)) return true;
    return false;
  };
  for (IncomingChange& change : kept) {
    NodeRef ref{};
    if (behindOne(change)) {
      left.push_back(std::move(change));
    } else if (FindEventCase(change.event, &ref)) {
      if (!AddedAlready(change, ref) && ApplyChange(change) == kApplyWaiting) left.push_back(std::move(change));
    } else if (HoldsContinuation(change.event.key)) {
      left.push_back(std::move(change));
    }
  }
  std::lock_guard guard(g_heldLock);
  if (g_forgotten != forgotten) return;  // the session ended meanwhile
  // A change of a card that stands is applied, not kept: anything kept
  // meanwhile came after these.
  for (auto it = g_held.begin(); it != g_held.end(); ++it) left.push_back(std::move(*it));
  g_held.swap(left);
}

size_t HeldCardChangeCount() {
  std::lock_guard guard(g_heldLock);
  return g_held.size();
}

void ForgetHeldCardChanges() {
  std::lock_guard guard(g_heldLock);
  g_held.clear();
  ++g_forgotten;
}
