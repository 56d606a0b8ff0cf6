#include "collab/collab_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "collab/collab_settings.h"
#include "platform/net.h"
#include "platform/unique_fd.h"

namespace {

sockaddr_in MakeAddress(uint32_t ipv4, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ipv4);
  return a;
}

void SetTimeout(int fd, int option, int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

void SetCollabTimeouts(int fd, int sendMs, int recvMs) {
  SetTimeout(fd, SO_SNDTIMEO, sendMs);
  SetTimeout(fd, SO_RCVTIMEO, recvMs);
}

uint32_t SocketLocalAddress(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohl(a.sin_addr.s_addr);
}

int ConnectFromOwnAddress(uint32_t ipv4) {
  uint32_t own = CollabOwnAddress();
  if (!NetAddressAllowed(ipv4) || !NetAddressAllowed(own)) return -1;
  UniqueSocket fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return -1;
  // The source is the own address, so the receiver can hold a peer to the
  // address it claims.
  sockaddr_in source = MakeAddress(own, 0);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return -1;
  sockaddr_in target = MakeAddress(ipv4, CollabPort());
  int flags = ::fcntl(fd.get(), F_GETFL);
  ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
  int r = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&target), sizeof target);
  if (r != 0 && (errno == EINPROGRESS || errno == EINTR)) {
    pollfd p{fd.get(), POLLOUT, 0};
    int n;
    do {
      n = ::poll(&p, 1, CollabConnectTimeoutMs());
    } while (n < 0 && errno == EINTR);
    int err = 0;
    socklen_t len = sizeof err;
    if (n == 1 && ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) r = 0;
  }
  if (r != 0) return -1;
  ::fcntl(fd.get(), F_SETFL, flags);
  int stall = CollabStallTimeoutMs();
  SetCollabTimeouts(fd.get(), stall, stall);
  return fd.release();
}
