// A loopback chat service for one request: records the request (head and
// body) and answers with a head and pieces sent one by one. Pieces after a
// gate wait for Open(); with hold set, the connection then stays open and
// silent until the client gives up.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/gbk.h"
#include "platform/net.h"

// One streamed event adding GBK text to the answer.
inline std::string Delta(const std::string& gbk) {
  return "data: {\"choices\":[{\"delta\":{\"content\":\"" + GbkToUtf8(gbk) + "\"}}]}\n\n";
}

class StreamServer {
 public:
  struct Script {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n";
    std::vector<std::string> pieces;
    size_t gate = SIZE_MAX;  // pieces from this index wait for Open()
    bool hold = false;       // after the last piece, wait for the client to close
  };

  explicit StreamServer(Script script) : script_(std::move(script)) {
    fd_ = TcpListen(kLoopbackAddress, 0, 4);
    port_ = LocalPort(fd_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~StreamServer() {
    Open();
    ShutdownSocket(fd_);
    thread_.join();
    CloseSocket(fd_);
  }
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // What the client sent; valid once the request has been answered.
  std::string Request() {
    std::lock_guard lock(mutex_);
    return request_;
  }
  int Connections() {
    std::lock_guard lock(mutex_);
    return connections_;
  }

 private:
  void Serve() {
    const int c = TcpAccept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string request;
    char buf[4096];
    size_t need = SIZE_MAX;
    while (request.size() < need) {
      const int64_t n = SocketRecv(c, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
      const size_t end = request.find("\r\n\r\n");
      if (end != std::string::npos && need == SIZE_MAX) {
        const size_t at = request.find("Content-Length: ");
        need = end + 4 + (at < end ? std::stoul(request.substr(at + 16)) : 0);
      }
    }
    {
      std::lock_guard lock(mutex_);
      request_ = request;
      ++connections_;
    }
    SocketSend(c, script_.head.data(), script_.head.size());
    for (size_t i = 0; i < script_.pieces.size(); ++i) {
      if (i == script_.gate) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
      }
      SocketSend(c, script_.pieces[i].data(), script_.pieces[i].size());
    }
    if (script_.hold)
      while (SocketRecv(c, buf, sizeof buf) > 0) {
      }
    CloseSocket(c);
  }

  Script script_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::string request_;
  int connections_ = 0;
};
