#include "collab/joined_host.h"

#include <mutex>

#include "board/state/main_thread_tasks.h"
#include "collab/collab_calls.h"
#include "collab/collab_server.h"
#include "collab/peer_mesh.h"
#include "collab/peer_table.h"

namespace {

std::mutex g_lock;
uint32_t g_host = 0;       // 0: no joined host (g_lock)
int g_hostConnections = 0;  // greeted connections from the host now open (g_lock)
bool g_lost = false;        // (g_lock)

// True the first time the watched host is found gone.
bool MarkLostWithLockHeld() {
  if (g_lost || g_host == 0) return false;
  g_lost = true;
  return true;
}

// The session ends here as the notice tells the user: the other peers hear
// goodbye, and every connection to and from them is closed, so nothing more
// is sent or taken in. Then the shell is told.
void EndSessionAndTellShell() {
  BroadcastBye();
  EndPeerTable();
  CloseGreetedCollabConnections();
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
  {
    std::lock_guard guard(g_lock);
    if (source != g_host || g_hostConnections <= 0) return;
    if (--g_hostConnections > 0 || !MarkLostWithLockHeld()) return;
  }
  EndSessionAndTellShell();
}

void HostSaidGoodbye(uint32_t source) {
  {
    std::lock_guard guard(g_lock);
    if (source != g_host || !MarkLostWithLockHeld()) return;
  }
  EndSessionAndTellShell();
}
