// Servers that keep a connection alive with a few bytes now and then, paced
// on a test's ManualClock, so that a test sees what a slow or stalling
// server does to a transfer without waiting for it.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/clock.h"

// This process's end of the loopback connection whose other end is fd, or
// -1: the tests' servers and the code under test share the process, so a
// server can see what the other end has not read yet.
inline int PeerInProcess(int fd) {
  sockaddr_in local{}, peer{};
  socklen_t n = sizeof local, m = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &n) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &m) != 0)
    return -1;
  auto same = [](const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port &&
           a.sin_addr.s_addr == b.sin_addr.s_addr;
  };
  for (int other = 3; other < 4096; ++other) {
    sockaddr_in otherLocal{}, otherPeer{};
    n = sizeof otherLocal;
    m = sizeof otherPeer;
    if (other != fd && ::getsockname(other, reinterpret_cast<sockaddr*>(&otherLocal), &n) == 0 &&
        ::getpeername(other, reinterpret_cast<sockaddr*>(&otherPeer), &m) == 0 &&
        same(otherLocal, peer) && same(otherPeer, local))
      return other;
  }
  return -1;
}

// Sends bytes piece bytes at a time, each piece once the reader (readerFd,
// the other end in this process) has taken the one before, and intervalMs
// later on the test's clock; after the last it closes its side. Stops early
// when the reader has gone or stop is set. Returns how many bytes went out.
inline size_t TrickleBytes(int fd, int readerFd, const std::vector<uint8_t>& bytes,
                           ManualClock* clock, uint32_t intervalMs,
                           const std::atomic<bool>* stop = nullptr, size_t piece = 1) {
  auto stopped = [&] { return stop != nullptr && stop->load(); };
  auto readerGone = [&] {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  };
  size_t sent = 0;
  while (sent < bytes.size()) {
    const size_t n = std::min(piece, bytes.size() - sent);
    if (stopped() || ::send(fd, bytes.data() + sent, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
    sent += n;
    for (int unread = 1; unread > 0 && !stopped() && !readerGone();) {
      if (::ioctl(readerFd, FIONREAD, &unread) != 0) break;
      std::this_thread::yield();
    }
    if (stopped() || readerGone()) break;
    clock->Advance(intervalMs);
  }
  ::shutdown(fd, SHUT_WR);
  return sent;
}
