/*
 * Keeps the workspace session's list of held card changes behind one mutex: each kept change is
 * numbered with the list's next serial, copies and counts are read under the lock, and the whole
 * list can be swapped out or replaced, with serials never going back.
 */
#include "board/cases/held_changes.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "board/cases/workspace_session.h"

namespace {

std::mutex g_heldLock;

// The open workspace's (workspace_session.h), under g_heldLock.
HeldCardChanges& Held() { return *TheWorkspaceSession().held; }

}  // namespace

void KeepHeldCardChange(const ChangeEvent& event) {
  std::lock_guard guard(g_heldLock);
  HeldCardChanges& held = Held();
  held.changes.push_back(HeldChange{held.nextSerial++, event});
}

std::vector<HeldChange> CopyHeldCardChanges() {
  std::lock_guard guard(g_heldLock);
  return Held().changes;
}

void LetGoOfHeldCardChanges(const std::vector<uint64_t>& serials) {
  std::lock_guard guard(g_heldLock);
  // Serials that name no kept change are passed over; each kept change is looked up in the whole
  // serial list.
  std::erase_if(Held().changes, [&](const HeldChange& c) {
    return std::find(serials.begin(), serials.end(), c.serial) != serials.end();
  });
}

size_t HeldCardChangeCount() {
  std::lock_guard guard(g_heldLock);
  return Held().changes.size();
}

void ForgetHeldCardChanges() { PutHeldCardChanges(nullptr); }

std::shared_ptr<HeldCardChanges> NewHeldCardChanges() { return std::make_shared<HeldCardChanges>(); }

std::shared_ptr<HeldCardChanges> TakeHeldCardChanges() {
  auto taken = NewHeldCardChanges();
  std::lock_guard guard(g_heldLock);
  // The session is left with a new list whose serials start again at 1 until a put raises them.
  std::swap(*taken, Held());
  return taken;
}

void PutHeldCardChanges(std::shared_ptr<HeldCardChanges> held) {
  std::lock_guard guard(g_heldLock);
  // Serials go on from the highest either list used: one handed out
  // before the put never names a change kept after it.
  HeldCardChanges& here = Held();
  // With here at 5 and the list put at 3, the next serial is 5; a null put keeps here's.
  const uint64_t next = std::max(here.nextSerial, held ? held->nextSerial : uint64_t{1});
  here = held ? std::move(*held) : HeldCardChanges{};
  here.nextSerial = next;
}
