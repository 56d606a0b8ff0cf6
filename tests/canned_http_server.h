// A one-shot loopback HTTP server for tests: answers each connection with
// the next canned response, then stops. It keeps the requests' heads.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net.h"

class CannedServer {
 public:
  explicit CannedServer(std::vector<std::string> responses) : responses_(std::move(responses)) {
    fd_ = TcpListen(kLoopbackAddress, 0, 8);
    port_ = LocalPort(fd_);
    thread_ = std::thread([this] {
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
        SocketSend(c, response.data(), response.size());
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

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  std::vector<std::string> responses_;
  mutable std::mutex lock_;
  std::vector<std::string> requests_;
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
