#include "collab/collab_server.h"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <map>
#include <thread>

#include "collab/collab_settings.h"
#include "collab/peer_table.h"
#include "collab/server_messages.h"
#include "platform/net.h"
#include "platform/threads.h"

std::atomic<int32_t> g_collabMode{-1};

namespace {

std::atomic<bool> g_workspaceServable{true};

constexpr int kListenBacklog = 128;

// The server's state is never destroyed: connection threads may still be
// ending while the process exits.
std::atomic<bool> g_serverRunning{false};
// Set while StopCollabServer ends the server: nothing new is accepted or
// greeted (g_serverLock for writes).
std::atomic<bool> g_serverStopping{false};
int g_listenFd = -1;                             // (g_serverLock)
std::thread& g_acceptThread = *new std::thread;  // started under g_serverLock, joined by the stop
CriticalSection& g_serverLock = *new CriticalSection;
std::condition_variable_any& g_slotFreed = *new std::condition_variable_any;  // with g_serverLock
int g_activeConnections = 0;              // every served connection (g_serverLock)
int g_greetedConnections = 0;             // the peers' slots in use (g_serverLock)

// A connection that has not greeted yet. Its socket stays open while it is
// listed: the serving thread unlists it before it closes the socket, so an
// eviction never shuts down a reused descriptor.
struct Waiting {
  int fd;
  uint32_t peer;
  uint64_t order;  // accept order: the lowest is the oldest
};
// By order, and how many each address holds (g_serverLock).
std::map<uint64_t, Waiting>& g_ungreeted = *new std::map<uint64_t, Waiting>;
std::map<uint32_t, int>& g_ungreetedByPeer = *new std::map<uint32_t, int>;
// The sockets of greeted connections by order, open while listed (g_serverLock).
std::map<uint64_t, int>& g_greeted = *new std::map<uint64_t, int>;
uint64_t g_acceptOrder = 0;                 // (g_serverLock)

// Drops a connection from the waiting pool; false when it was not there any
// more (evicted).
bool UnlistWithLockHeld(uint64_t order) {
  auto it = g_ungreeted.find(order);
  if (it == g_ungreeted.end()) return false;
  auto held = g_ungreetedByPeer.find(it->second.peer);
  if (held != g_ungreetedByPeer.end() && --held->second <= 0) g_ungreetedByPeer.erase(held);
  g_ungreeted.erase(it);
  return true;
}

// Whether the peer of a connection has sent anything yet. The kernel counts
// what arrived, read or not, so a peer whose request waits unread, or was
// answered while it prepares its greeting, counts as having spoken.
bool HasSpoken(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return false;
  return size >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received &&
         info.tcpi_bytes_received > 0;
}

// Makes room in a full waiting pool. An honest peer speaks as soon as it
// has connected and greets right after, so the first to go is a connection
// that has sent nothing; among those, one of the address holding the most;
// among those, the oldest. No crowd can then keep a peer out by its number
// of addresses or by where its addresses sort: a connection that spoke is
// evicted only when every waiting one has spoken, and then the oldest goes.
void EvictOneWithLockHeld() {
  const std::map<uint64_t, Waiting>::iterator none = g_ungreeted.end();
  auto best = none;
  bool bestSilent = false;
  int bestHeld = 0;
  for (auto it = g_ungreeted.begin(); it != g_ungreeted.end(); ++it) {  // oldest first
    const bool silent = !HasSpoken(it->second.fd);
    auto counted = g_ungreetedByPeer.find(it->second.peer);
    const int held = counted == g_ungreetedByPeer.end() ? 0 : counted->second;
    if (best == none || (silent && !bestSilent) || (silent == bestSilent && held > bestHeld)) {
      best = it;
      bestSilent = silent;
      bestHeld = held;
    }
  }
  if (best == none) return;
  ::shutdown(best->second.fd, SHUT_RDWR);  // its thread sees the end and closes it
  UnlistWithLockHeld(best->first);
}

// A connection's greeting was accepted: it leaves the waiting pool for one
// of the peers' slots, waiting while all are taken as a connect would in
// the backlog. False when it was evicted meanwhile.
bool TakePeerSlot(uint64_t order) {
  std::unique_lock<CriticalSection> lock(g_serverLock);
  auto it = g_ungreeted.find(order);
  if (it == g_ungreeted.end()) return false;
  const int fd = it->second.fd;
  UnlistWithLockHeld(order);
  // Unlisted now, so a stop cannot reach its socket: it gives up itself.
  while (g_greetedConnections >= g_peerCapacity) {
    if (g_serverStopping) return false;
    g_slotFreed.wait_for(lock, std::chrono::milliseconds(3000));
  }
  if (g_serverStopping) return false;
  ++g_greetedConnections;
  g_greeted[order] = fd;
  return true;
}

void ServeSlot(int fd, uint32_t peer, uint64_t order) {
  bool greeted = false;
  ServeCollabConnection(fd, peer, [&greeted, order] { return greeted = TakePeerSlot(order); });
  {
    CriticalSectionGuard guard(g_serverLock);
    if (greeted) {
      --g_greetedConnections;
      g_greeted.erase(order);
    } else {
      UnlistWithLockHeld(order);
    }
    // Closed before the count drops, so once a stop has seen no connection
    // left, no thread of this server touches a socket again.
    ShutdownSocket(fd);
    if (g_activeConnections > 0) --g_activeConnections;
    g_slotFreed.notify_all();
  }
}

// Every connection is accepted at once. Those that have not greeted share a
// pool of their own, so a crowd that never greets cannot take the peers'
// slots or keep a new peer waiting.
void CollabServerThread(int listenFd) {
  for (;;) {
    uint32_t peer = 0;
    int fd = TcpAccept(listenFd, &peer, nullptr);
    if (fd < 0) {
      if (g_serverStopping) return;
      continue;
    }
    uint64_t order = 0;
    {
      CriticalSectionGuard guard(g_serverLock);
      if (g_serverStopping) {
        ShutdownSocket(fd);
        return;
      }
      // One address may keep only a few connections that have not greeted;
      // more are closed at once.
      auto held = g_ungreetedByPeer.find(peer);
      if (held != g_ungreetedByPeer.end() && held->second >= kUngreetedPerAddress) {
        ShutdownSocket(fd);
        continue;
      }
      if (static_cast<int>(g_ungreeted.size()) >= kUngreetedPool) EvictOneWithLockHeld();
      order = ++g_acceptOrder;
      g_ungreeted[order] = Waiting{fd, peer, order};
      ++g_ungreetedByPeer[peer];
      ++g_activeConnections;
    }
    StartDetachedThread([fd, peer, order] { ServeSlot(fd, peer, order); });
  }
}

}  // namespace

CollabServerResult StartCollabServer() {
  CriticalSectionGuard guard(g_serverLock);
  if (g_serverRunning) return kServerAlreadyRunning;
  // The backlog holds a burst of connects from a crowd that never greets as
  // well as the peers' own: a full backlog drops a new peer's connect, which
  // then waits a second or more to try again.
  int fd = TcpListen(CollabOwnAddress(), CollabPort(), kListenBacklog);
  if (fd < 0) {
    std::printf("Error create TCP Server: listen()\n");
    return kServerCannotListen;
  }
  g_serverRunning = true;
  g_activeConnections = 0;
  g_listenFd = fd;
  g_acceptThread = std::thread([fd] { CollabServerThread(fd); });
  return kServerStarted;
}

void StopCollabServer() {
  std::unique_lock<CriticalSection> lock(g_serverLock);
  if (!g_serverRunning || g_serverStopping) return;
  g_serverStopping = true;
  // A listening socket shut down wakes its accept with an error.
  ::shutdown(g_listenFd, SHUT_RDWR);
  lock.unlock();
  g_acceptThread.join();
  lock.lock();
  CloseSocket(g_listenFd);
  g_listenFd = -1;
  // No connection is added from here on; each one listed sees its end and
  // closes itself, and one waiting for a peer's slot gives up.
  for (const auto& [order, waiting] : g_ungreeted) ::shutdown(waiting.fd, SHUT_RDWR);
  for (const auto& [order, fd] : g_greeted) ::shutdown(fd, SHUT_RDWR);
  g_slotFreed.notify_all();
  while (g_activeConnections > 0) g_slotFreed.wait(lock);
  g_serverRunning = false;
  g_serverStopping = false;
}

bool CollabServerRunning() { return g_serverRunning; }

void CloseGreetedCollabConnections() {
  CriticalSectionGuard guard(g_serverLock);
  // Each thread sees its connection end and closes the socket itself.
  for (const auto& [order, fd] : g_greeted) ::shutdown(fd, SHUT_RDWR);
}

int ActiveCollabConnections() {
  CriticalSectionGuard guard(g_serverLock);
  return g_activeConnections;
}

void SetWorkspaceServable(bool servable) { g_workspaceServable = servable; }
bool WorkspaceServable() { return g_workspaceServable.load(); }

void ResetCollabServer() {
  StopCollabServer();
  SetWorkspaceServable(true);
  g_collabMode = -1;
}
