#include "collab/joined_host.h"

#include <mutex>

#include "board/state/main_thread_tasks.h"
#include "collab/collab_calls.h"

namespace {

std::mutex g_lock;
uint32_t g_host = 0;       // 0: no joined host (g_lock)
int g_hostConnections = 0;  // greeted connections from the host now open (g_lock)
bool g_lost = false;        // (g_lock)

void TellShellWithLockHeld() {
  if (g_lost || g_host == 0) return;
  g_lost = true;
  PostMainThreadTask([] {
    if (g_collabCalls.hostLost) g_collabCalls.hostLost();
  });
}

}  // namespace

void WatchJoinedHost(uint32_t hostIpv4) {
  std::lock_guard guard(g_lock);
  g_host = hostIpv4;
  g_hostConnections = 0;
  g_lost = false;
}

bool JoinedHostLost() {
  std::lock_guard guard(g_lock);
  return g_lost;
}

bool HostConnectionGreeted(uint32_t source) {
  std::lock_guard guard(g_lock);
  if (g_host == 0 || source != g_host || g_lost) return false;
  ++g_hostConnections;
  return true;
}

void HostConnectionEnded(uint32_t source) {
  std::lock_guard guard(g_lock);
  if (source != g_host || g_hostConnections <= 0) return;
  if (--g_hostConnections == 0) TellShellWithLockHeld();
}

void HostSaidGoodbye(uint32_t source) {
  std::lock_guard guard(g_lock);
  if (source == g_host) TellShellWithLockHeld();
}
