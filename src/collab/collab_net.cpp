/*
 * Socket helpers of the mesh. Each option setter makes one setsockopt call and ignores its result.
 * ConnectFromOwnAddress connects from the configured own address, then applies the stall time-out
 * to both directions before it hands over the descriptor.
 */
#include "collab/collab_net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "collab/collab_settings.h"
#include "platform/net.h"
#include "platform/unique_fd.h"

namespace {

void SetTimeout(int fd, int option, int ms) {
  timeval tv{};
  // Splits milliseconds into seconds and microseconds: 2500 gives 2 s and 500000 us. A 0 leaves
  // both at zero, which the socket reads as no time-out.
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

void SetCollabTimeouts(int fd, int sendMs, int recvMs) {
  SetTimeout(fd, SO_SNDTIMEO, sendMs);
  SetTimeout(fd, SO_RCVTIMEO, recvMs);
}

void SetCollabNoDelay(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void SetCollabCork(int fd, bool on) {
  int value = on ? 1 : 0;
  ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}

uint32_t SocketLocalAddress(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // A failed lookup returns 0, the same as unknown. Otherwise the address comes back in host byte
  // order.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohl(a.sin_addr.s_addr);
}

int ConnectFromOwnAddress(uint32_t ipv4) {
  // The source is the own address, so the receiver can hold a peer to the
  // address it claims.
  UniqueSocket fd(TcpConnectFrom(CollabOwnAddress(), ipv4, CollabPort(), CollabConnectTimeoutMs()));
  if (!fd.valid()) return -1;
  int stall = CollabStallTimeoutMs();
  SetCollabTimeouts(fd.get(), stall, stall);
  // Released so the descriptor stays open and the caller owns it from here.
  return fd.release();
}
