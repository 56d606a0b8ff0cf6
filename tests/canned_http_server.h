// A one-shot loopback HTTP server for tests: answers each connection with
// the next canned response, then stops. It keeps the requests' heads. Told
// to trickle, it sends each response's head at once and its body a few
// bytes at a time on the test's clock (trickle.h).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net.h"
#include "trickle.h"

struct CannedTrickle {
  ManualClock* clock = nullptr;  // null: each response whole at once
  size_t piece = 1;
  uint32_t intervalMs = 1000;
};

class CannedServer {
 public:
  explicit CannedServer(std::vector<std::string> responses, CannedTrickle trickle = {})
      : responses_(std::move(responses)) {
    fd_ = TcpListen(kLoopbackAddress, 0, 8);
    port_ = LocalPort(fd_);
    thread_ = std::thread([this, trickle] {
      for (const auto& response : responses_) {
        int c = TcpAccept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
          int64_t n = SocketRecv(c, buf, sizeof buf);
          if (n <= 0) break;
          request.append(buf, static_cast<size_t>(n));
        }
        {
          std::lock_guard lock(lock_);
          requests_.push_back(request);
        }
        const size_t head = trickle.clock ? response.find("\r\n\r\n") + 4 : response.size();
        SocketSend(c, response.data(), head);
        if (head < response.size()) {
          const std::vector<uint8_t> body(response.begin() + static_cast<ptrdiff_t>(head), response.end());
          const size_t sent =
              TrickleBytes(c, PeerInProcess(c), body, trickle.clock, trickle.intervalMs, nullptr, trickle.piece);
          std::lock_guard lock(lock_);
          bodySent_.push_back(sent);
          trickled_.notify_all();
        }
        CloseSocket(c);
      }
    });
  }
  ~CannedServer() {
    ShutdownSocket(fd_);
    thread_.join();
  }
  CannedServer(const CannedServer&) = delete;
  CannedServer& operator=(const CannedServer&) = delete;

  // The head of request i (request line and header lines), "" when it has
  // not come.
  std::string Request(size_t i) const {
    std::lock_guard lock(lock_);
    return i < requests_.size() ? requests_[i] : "";
  }

  // How many body bytes of trickled response i went out before the client
  // gave up or the body ended; waits until then (SIZE_MAX when that takes
  // more than a minute, so that a test that went wrong fails).
  size_t BodySent(size_t i) const {
    std::unique_lock lock(lock_);
    if (!trickled_.wait_for(lock, std::chrono::minutes(1), [&] { return i < bodySent_.size(); }))
      return SIZE_MAX;
    return bodySent_[i];
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::vector<std::string> responses_;
  mutable std::mutex lock_;
  std::vector<std::string> requests_;
  std::vector<size_t> bodySent_;
  mutable std::condition_variable trickled_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

// An HTTP/1.1 response with the given status and body; extra holds further
// header lines, each ending in CRLF.
inline std::string Response(int status, const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}
