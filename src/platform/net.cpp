/*
 * Wraps POSIX IPv4 TCP sockets: address parsing and formatting, name lookup, choosing the
 * machine's own address, connecting with an optional time-out, listening, accepting, and send and
 * receive that retry on EINTR. Addresses travel as host-order uint32_t and are put in network
 * order only at the socket calls. When LoopbackOnly is true, connects and listens to addresses
 * outside 127.x fail with EACCES, and the own and bind addresses become kLoopbackAddress. Each
 * function that opens a socket returns a descriptor the caller closes with CloseSocket or
 * ShutdownSocket.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sysinfo.h"
#include "platform/unique_fd.h"

namespace {

bool LoopbackOnly() {
  // Read on every call, so a change to the environment takes effect at once.
  const char* v = std::getenv("TESSALY_NET");
  return v && std::strcmp(v, "loopback") == 0;
}

bool IsLoopback(uint32_t ipv4) { return (ipv4 >> 24) == 127; }

// Takes host-order values and stores them in network order.
sockaddr_in MakeAddress(uint32_t ipv4, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(ipv4);
  return a;
}

// SOCK_CLOEXEC keeps the socket from passing into programs started with exec.
int NewTcpSocket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

}  // namespace

// Every address is allowed unless the loopback restriction is on.
bool NetAddressAllowed(uint32_t ipv4) { return !LoopbackOnly() || IsLoopback(ipv4); }

// On failure *ipv4 is left unchanged.
bool ParseIpv4(const char* text, uint32_t* ipv4) {
  in_addr a{};
  if (!text || ::inet_pton(AF_INET, text, &a) != 1) return false;
  *ipv4 = ntohl(a.s_addr);
  return true;
}

std::string FormatIpv4(uint32_t ipv4) {
  in_addr a{};
  a.s_addr = htonl(ipv4);
  char buf[INET_ADDRSTRLEN];
  // An empty string means inet_ntop failed.
  return ::inet_ntop(AF_INET, &a, buf, sizeof buf) ? std::string(buf) : std::string();
}

bool ResolveHost(std::string_view name, uint32_t* ipv4) {
  // An embedded NUL would cut the name short in c_str, so such names are refused.
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // Only the first result is taken; on failure nothing is written to *ipv4.
  if (::getaddrinfo(std::string(name).c_str(), nullptr, &hints, &list) != 0 || !list) return false;
  *ipv4 = ntohl(reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(list);
  return true;
}

// Prefers a host-name address outside 127.x, then a usable interface on the default route, then
// any usable interface, and last the host-name address even if loopback, or kLoopbackAddress when
// that is 0.
uint32_t OwnIpv4Address() {
  if (LoopbackOnly()) return kLoopbackAddress;
  const LocalNetwork n = ReadLocalNetwork();
  // Many systems map the host name to 127.0.1.1 or 127.0.0.1 in /etc/hosts;
  // an address no other machine can reach is no address to announce.
  if (n.hostNameAddress != 0 && !IsLoopback(n.hostNameAddress)) return n.hostNameAddress;
  // Usable means up, not flagged loopback and not in 127.x.
  auto usable = [](const InterfaceAddress& a) { return a.up && !a.loopback && !IsLoopback(a.ipv4); };
  if (!n.defaultRouteInterface.empty())
    for (const InterfaceAddress& a : n.interfaces)
      if (a.name == n.defaultRouteInterface && usable(a)) return a.ipv4;
  for (const InterfaceAddress& a : n.interfaces)
    if (usable(a)) return a.ipv4;
  return n.hostNameAddress != 0 ? n.hostNameAddress : kLoopbackAddress;
}

// INADDR_ANY binds every interface.
uint32_t DefaultBindAddress() { return LoopbackOnly() ? kLoopbackAddress : INADDR_ANY; }

// A source of 0 means no bind before connecting.
int TcpConnect(uint32_t ipv4, uint16_t port, int timeoutMs) { return TcpConnectFrom(0, ipv4, port, timeoutMs); }

int TcpConnectFrom(uint32_t sourceIpv4, uint32_t ipv4, uint16_t port, int timeoutMs) {
  // Both the target and any given source must pass the loopback rule; errno tells this refusal
  // apart from socket errors.
  if (!NetAddressAllowed(ipv4) || (sourceIpv4 != 0 && !NetAddressAllowed(sourceIpv4))) {
    errno = EACCES;
    return -1;
  }
  UniqueSocket fd(NewTcpSocket());
  if (!fd.valid()) return -1;
  if (sourceIpv4 != 0) {
    sockaddr_in source = MakeAddress(sourceIpv4, 0);
    // Port 0 lets the system choose the local port.
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return -1;
  }
  sockaddr_in a = MakeAddress(ipv4, port);
  // A time-out of 0 or less means a blocking connect, repeated while it fails with EINTR.
  if (timeoutMs <= 0) {
    int r;
    do {
      r = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    } while (r != 0 && errno == EINTR);
    return r == 0 ? fd.release() : -1;
  }
  // Non-blocking connect bounded by the time-out, then back to blocking.
  int flags = ::fcntl(fd.get(), F_GETFL);
  ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
  int r = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  // An interrupted non-blocking connect keeps going, so EINTR is waited on like EINPROGRESS.
  if (r != 0 && (errno == EINPROGRESS || errno == EINTR)) {
    pollfd p{fd.get(), POLLOUT, 0};
    int n;
    do {
      // Each retry after a signal waits the full timeoutMs again.
      n = ::poll(&p, 1, timeoutMs);
    } while (n < 0 && errno == EINTR);
    int err = 0;
    socklen_t len = sizeof err;
    // Writable alone does not mean connected; SO_ERROR of 0 does. A time-out leaves n at 0 and r
    // non-zero.
    if (n == 1 && ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) r = 0;
  }
  if (r != 0) return -1;
  ::fcntl(fd.get(), F_SETFL, flags);
  return fd.release();
}

int TcpListen(uint32_t ipv4, uint16_t port, int backlog) {
  if (!NetAddressAllowed(ipv4)) {
    errno = EACCES;
    return -1;
  }
  UniqueSocket fd(NewTcpSocket());
  if (!fd.valid()) return -1;
  int one = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = MakeAddress(ipv4, port);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(fd.get(), backlog) != 0)
    return -1;
  return fd.release();
}

// Gives 0 when getsockname fails; after binding port 0 it reports the port the system chose.
uint16_t LocalPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

int TcpAccept(int listenFd, uint32_t* peerIpv4, uint16_t* peerPort) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  int fd;
  do {
    fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC);
  } while (fd < 0 && (errno == EINTR || errno == ECONNABORTED));
  if (fd < 0) return -1;
  if (peerIpv4) *peerIpv4 = ntohl(a.sin_addr.s_addr);
  if (peerPort) *peerPort = ntohs(a.sin_port);
  return fd;
}

// MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE; a short
// count is returned as it is.
int64_t SocketSend(int fd, const void* data, size_t size) {
  ssize_t n;
  do {
    n = ::send(fd, data, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Gives 0 once the peer has closed, and -1 with EAGAIN or EWOULDBLOCK when a receive time-out
// passes.
int64_t SocketRecv(int fd, void* data, size_t size) {
  ssize_t n;
  do {
    n = ::recv(fd, data, size, 0);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Example: 2500 ms becomes 2 s and 500000 µs; 0 turns the time-out off.
bool SetSocketRecvTimeout(int fd, int timeoutMs) {
  timeval tv{};
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
}

void ShutdownSocket(int fd) {
  // Shuts down both directions of the connection before the descriptor is closed.
  if (fd < 0) return;
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
}

void CloseSocket(int fd) {
  // Negative descriptors are ignored, so a -1 from a failed call can be passed straight in.
  if (fd >= 0) ::close(fd);
}
