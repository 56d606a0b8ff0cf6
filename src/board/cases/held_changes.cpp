#include "board/cases/held_changes.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace {

std::mutex g_heldLock;
HeldCardChanges g_held;  // (g_heldLock)

}  // namespace

void KeepHeldCardChange(const ChangeEvent& event) {
  std::lock_guard guard(g_heldLock);
  g_held.changes.push_back(HeldChange{g_held.nextSerial++, event});
}

std::vector<HeldChange> CopyHeldCardChanges() {
  std::lock_guard guard(g_heldLock);
  return g_held.changes;
}

void LetGoOfHeldCardChanges(const std::vector<uint64_t>& serials) {
  std::lock_guard guard(g_heldLock);
  std::erase_if(g_held.changes, [&](const HeldChange& c) {
    return std::find(serials.begin(), serials.end(), c.serial) != serials.end();
  });
}

size_t HeldCardChangeCount() {
  std::lock_guard guard(g_heldLock);
  return g_held.changes.size();
}

void ForgetHeldCardChanges() { PutHeldCardChanges(nullptr); }

std::shared_ptr<HeldCardChanges> TakeHeldCardChanges() {
  std::lock_guard guard(g_heldLock);
  auto held = std::make_shared<HeldCardChanges>(std::move(g_held));
  g_held = HeldCardChanges{};
  return held;
}

void PutHeldCardChanges(std::shared_ptr<HeldCardChanges> held) {
  std::lock_guard guard(g_heldLock);
  // Serials go on from the highest either list used: one handed out
  // before the put never names a change kept after it.
  const uint64_t next = std::max(g_held.nextSerial, held ? held->nextSerial : uint64_t{1});
  g_held = held ? std::move(*held) : HeldCardChanges{};
  g_held.nextSerial = next;
}
