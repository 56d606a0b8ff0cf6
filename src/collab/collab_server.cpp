#include "collab/collab_server.h"

#include <chrono>
#include <cstdio>
#include <thread>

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
int g_activeConnections = 0;  // guarded by g_serverLock

void CollabServerThread(int listenFd) {
  for (;;) {
    for (;;) {
      {
        CriticalSectionGuard guard(g_serverLock);
        if (g_activeConnections < g_peerCapacity) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    }
    uint32_t peer = 0;
    int fd = TcpAccept(listenFd, &peer, nullptr);
    if (fd < 0) continue;
    {
      CriticalSectionGuard guard(g_serverLock);
      if (g_activeConnections >= g_peerCapacity) {
        ShutdownSocket(fd);
        continue;
      }
      ++g_activeConnections;
    }
    StartDetachedThread([fd, peer] {
      ServeCollabConnection(fd, peer);
      CriticalSectionGuard guard(g_serverLock);
      if (g_activeConnections > 0) --g_activeConnections;
    });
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
