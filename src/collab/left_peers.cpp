#include "collab/left_peers.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "board/cases/left_versions.h"
#include "board/state/main_thread_tasks.h"
#include "collab/change_event_queue.h"

namespace {

// Each copy whose connection ended, with the number of changes queued then
// that are not applied yet (they leave the queue from its head, one by
// one, on the main thread); its merge waits for them. A pop and these
// counts move together under g_lock, so a connection's end counts a change
// either before its pop or not at all.
struct Left {
  uint32_t from;
  int32_t waitingFor;
};
std::mutex g_lock;
std::vector<Left> g_left;                 // (g_lock)
std::map<uint32_t, int> g_open;           // connections open by address (g_lock)

// Main thread.
void MergeWhenDue() {
  std::vector<uint32_t> due;
  {
    std::lock_guard guard(g_lock);
    const int32_t queued = IncomingChangeCount();
    for (Left& left : g_left) {
      // Emptied otherwise (a session's end): none of those is left.
      left.waitingFor = std::min(left.waitingFor, queued);
      if (left.waitingFor == 0) due.push_back(left.from);
    }
    std::erase_if(g_left, [](const Left& left) { return left.waitingFor == 0; });
  }
  for (uint32_t from : due) MergeVersionsLeftBy(from);
}

}  // namespace

void PeerConnectionOpened(uint32_t from) {
  std::lock_guard guard(g_lock);
  ++g_open[from];
}

void PeerConnectionEnded(uint32_t from) {
  {
    std::lock_guard guard(g_lock);
    if (auto open = g_open.find(from); open != g_open.end() && --open->second <= 0) g_open.erase(open);
    if (g_open.count(from) != 0) return;  // it is still here
    std::erase_if(g_left, [&](const Left& left) { return left.from == from; });
    g_left.push_back(Left{from, IncomingChangeCount()});
  }
  PostMainThreadTask(MergeWhenDue);
}

void PopAppliedIncomingChange() {
  {
    std::lock_guard guard(g_lock);
    PopIncomingChange();
    for (Left& left : g_left)
      if (left.waitingFor > 0) --left.waitingFor;
  }
  MergeWhenDue();
}

void ForgetPeersLeft() {
  std::lock_guard guard(g_lock);
  g_left.clear();
  g_open.clear();
}
