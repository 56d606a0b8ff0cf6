#include "collab/collab_server.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>

#include "collab/collab_settings.h"
#include "collab/peer_table.h"
#include "collab/server_messages.h"
#include "platform/net.h"
#include "platform/threads.h"

std::atomic<int32_t> g_collabMode{-1};

namespace {

std::atomic<bool> g_workspaceServable{true};

std::atomic<bool> g_serverRunning{false};
CriticalSection g_serverLock;
// The slot threads are detached and may still be closing a connection while
// the program exits, so what they touch is never destroyed.
std::condition_variable_any& g_slotFreed = *new std::condition_variable_any;  // with g_serverLock
int g_activeConnections = 0;  // guarded by g_serverLock
// Connections that have not greeted yet, by source address (g_serverLock).
std::map<uint32_t, int>& g_ungreeted = *new std::map<uint32_t, int>;

void ReleaseUngreetedWithLockHeld(uint32_t peer) {
  auto it = g_ungreeted.find(peer);
  if (it != g_ungreeted.end() && --it->second <= 0) g_ungreeted.erase(it);
}

void ServeSlot(int fd, uint32_t peer) {
  bool greeted = false;
  ServeCollabConnection(fd, peer, [&greeted, peer] {
    greeted = true;
    CriticalSectionGuard guard(g_serverLock);
    ReleaseUngreetedWithLockHeld(peer);
  });
  CriticalSectionGuard guard(g_serverLock);
  if (!greeted) ReleaseUngreetedWithLockHeld(peer);
  if (g_activeConnections > 0) --g_activeConnections;
  g_slotFreed.notify_all();
}

void CollabServerThread(int listenFd) {
  for (;;) {
    {
      // While every slot is taken, connects wait in the listen backlog; a
      // closing connection wakes the loop (and it looks again now and then).
      std::unique_lock<CriticalSection> lock(g_serverLock);
      while (g_activeConnections >= g_peerCapacity)
        g_slotFreed.wait_for(lock, std::chrono::milliseconds(3000));
    }
    uint32_t peer = 0;
    int fd = TcpAccept(listenFd, &peer, nullptr);
    if (fd < 0) continue;
    {
      CriticalSectionGuard guard(g_serverLock);
      // One address may keep only a few connections that have not greeted;
      // more are closed at once, before they take a slot.
      auto waiting = g_ungreeted.find(peer);
      if (g_activeConnections >= g_peerCapacity ||
          (waiting != g_ungreeted.end() && waiting->second >= kUngreetedPerAddress)) {
        ShutdownSocket(fd);
        continue;
      }
      ++g_ungreeted[peer];
      ++g_activeConnections;
    }
    StartDetachedThread([fd, peer] { ServeSlot(fd, peer); });
  }
}

}  // namespace

CollabServerResult StartCollabServer() {
  CriticalSectionGuard guard(g_serverLock);
  if (g_serverRunning) return kServerAlreadyRunning;
  int fd = TcpListen(CollabOwnAddress(), CollabPort(), g_peerCapacity);
  if (fd < 0) {
    std::printf("Error create TCP Server: listen()\n");
    return kServerCannotListen;
  }
  g_serverRunning = true;
  g_activeConnections = 0;
  StartDetachedThread([fd] { CollabServerThread(fd); });
  return kServerStarted;
}

bool CollabServerRunning() { return g_serverRunning; }

int ActiveCollabConnections() {
  CriticalSectionGuard guard(g_serverLock);
  return g_activeConnections;
}

void SetWorkspaceServable(bool servable) { g_workspaceServable = servable; }
bool WorkspaceServable() { return g_workspaceServable.load(); }
