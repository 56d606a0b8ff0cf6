// What the updater tests build for themselves: a program folder in a
// temporary directory, a "config.cfg", a signing key, packages, and the two
// servers on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collab/socket_transfer.h"
#include "platform/clock.h"
#include "platform/coding.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/unique_fd.h"
#include "storage/scrambled_file.h"
#include "updater/config_image.h"
#include "updater/updater_session.h"
#include "zip/lz77.h"
#include "temp_folder.h"
#include "trickle.h"

namespace updater_test {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

// The project's temporary folder, with the names the updater's tests ask for.
class UpdaterFolder {
 public:
  const std::string& path() const { return folder_.path(); }
  std::string File(const std::string& name) const { return folder_ / name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder_.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempFolder folder_{"updater"};
};

inline Bytes ReadBytes(const std::string& path) {
  std::string s;
  if (!ReadWholeFile(path, &s)) return {};
  return Bytes(s.begin(), s.end());
}

inline void WriteBytes(const std::string& path, const Bytes& bytes, mode_t mode = 0644) {
  FILE* f = OpenFile(path, "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) {
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
  ::chmod(path.c_str(), mode);
}

inline mode_t FileMode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// A program image that compresses in parts and not in others.
inline Bytes MakeProgram(size_t size, uint32_t seed) {
  Bytes b(size);
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = (i / 4096) % 2 == 0 ? static_cast<uint8_t>("program text "[i % 13])
                               : static_cast<uint8_t>(x >> 24);
  }
  return b;
}

// The configuration image with product record t at the given version; every
// other byte a pattern, so that the tests see it kept.
inline void MakeConfigImage(ConfigImage image, int t, ProductVersion v, uint8_t firstByte) {
  for (size_t i = 0; i < kProductConfigSize; ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  image[0] = static_cast<uint8_t>(t);
  uint8_t* record = ProductRecordAt(image, t);
  record[0] = firstByte;
  WriteRecordVersion(record, v);
}

inline void WriteConfig(const std::string& path, int t, ProductVersion v, uint8_t firstByte = 0x5A) {
  ConfigImage image;
  MakeConfigImage(image, t, v, firstByte);
  ASSERT_TRUE(WriteConfigImage(path, image));
}

// The version record t of a "config.cfg" holds; all ones when the file
// cannot be read.
inline ProductVersion RecordedVersion(const std::string& path, int t) {
  ConfigImage image;
  if (ReadConfigImage(path, image) != 0) return {~0u, ~0u, ~0u};
  return ReadRecordVersion(ProductRecordAt(image, t));
}

// ---------------------------------------------------------------------------
// Packages and their signatures
// ---------------------------------------------------------------------------

inline void AppendBlock(Bytes* package, uint32_t original, const Bytes& stored, bool raw) {
  uint8_t header[4];
  coding::PutU16(header, static_cast<uint16_t>(original));  // 65536 -> 0
  coding::PutU16(header + 2, static_cast<uint16_t>(raw ? original : stored.size()));
  package->insert(package->end(), header, header + 4);
  package->insert(package->end(), stored.begin(), stored.end());
}

// Blocks of up to 65536 bytes, compressed where that makes them shorter.
inline Bytes MakePackage(const Bytes& program) {
  Bytes package;
  CCompressLZ77 codec;
  for (size_t at = 0; at < program.size(); at += 65536) {
    int32_t length = static_cast<int32_t>(std::min<size_t>(65536, program.size() - at));
    Bytes block(program.begin() + at, program.begin() + at + length);
    Bytes stream(static_cast<size_t>(length) + 8);
    int32_t n = codec.Compress(block.data(), length, stream.data(), static_cast<int32_t>(stream.size()));
    if (n > 0) {
      stream.resize(static_cast<size_t>(n));
      AppendBlock(&package, static_cast<uint32_t>(length), stream, false);
    } else {
      AppendBlock(&package, static_cast<uint32_t>(length), block, true);
    }
  }
  return package;
}

// Raw blocks only: quick to make and to unpack, for packages that must be
// large.
inline Bytes MakeRawPackage(const Bytes& program) {
  Bytes package;
  for (size_t at = 0; at < program.size(); at += 65536) {
    size_t length = std::min<size_t>(65536, program.size() - at);
    AppendBlock(&package, static_cast<uint32_t>(length),
                Bytes(program.begin() + at, program.begin() + at + length), true);
  }
  return package;
}

class TestSigner {
 public:
  TestSigner() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY* key = nullptr;
    EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
    EXPECT_EQ(EVP_PKEY_keygen(ctx, &key), 1);
    EVP_PKEY_CTX_free(ctx);
    key_.reset(key);
    size_t n = publicKey_.size();
    EXPECT_EQ(EVP_PKEY_get_raw_public_key(key, publicKey_.data(), &n), 1);
  }
  const std::array<uint8_t, 32>& publicKey() const { return publicKey_; }
  std::string PublicKeyHex() const {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : publicKey_) {
      hex += digits[b >> 4];
      hex += digits[b & 15];
    }
    return hex;
  }
  Bytes Sign(const Bytes& data) const {
    Bytes sig(64);
    size_t n = sig.size();
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EXPECT_EQ(EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_.get()), 1);
    EXPECT_EQ(EVP_DigestSign(ctx, sig.data(), &n, data.data(), data.size()), 1);
    EVP_MD_CTX_free(ctx);
    return sig;
  }

 private:
  struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  std::unique_ptr<EVP_PKEY, KeyFree> key_;
  std::array<uint8_t, 32> publicKey_{};
};

// ---------------------------------------------------------------------------
// Servers on 127.0.0.1
// ---------------------------------------------------------------------------

// Accepts connections on a free loopback port and runs the handler for each
// on a thread of its own. Stop (or the destructor) ends every connection and
// joins every thread.
class LoopbackServer {
 public:
  using Handler = std::function<void(int fd)>;
  explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = TcpListen(kLoopbackAddress, 0, 8);
    EXPECT_GE(listen_, 0);
    port_ = LocalPort(listen_);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~LoopbackServer() { Stop(); }
  uint16_t port() const { return port_; }
  int accepted() const { return accepted_.load(); }

  void Stop() {
    if (stopped_.exchange(true)) return;
    ::shutdown(listen_, SHUT_RDWR);
    acceptor_.join();
    {
      std::lock_guard g(lock_);
      for (int fd : connections_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : workers_) t.join();
    for (int fd : connections_) CloseSocket(fd);
    CloseSocket(listen_);
  }

 private:
  void AcceptLoop() {
    for (;;) {
      int fd = TcpAccept(listen_, nullptr, nullptr);
      if (fd < 0) return;
      std::lock_guard g(lock_);
      if (stopped_.load()) {
        CloseSocket(fd);
        return;
      }
      connections_.push_back(fd);
      accepted_.fetch_add(1);
      workers_.emplace_back([this, fd] { handler_(fd); });
    }
  }

  Handler handler_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopped_{false};
  std::atomic<int> accepted_{0};
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
};

inline bool SendU16(int fd, uint16_t v) {
  uint8_t b[2];
  coding::PutU16(b, v);
  return SendAll(fd, b, 2) == 0;
}

// The server's answer to a hello: its type, then the VersionReply.
inline Bytes VersionReplyMessage(const ProductVersion& v, uint32_t packageSize) {
  Bytes b(18);
  coding::PutU16(b.data(), 0x2009);
  coding::PutU32(b.data() + 2, v.major);
  coding::PutU32(b.data() + 6, v.minor);
  coding::PutU32(b.data() + 10, v.build);
  coding::PutU32(b.data() + 14, packageSize);
  return b;
}

// Answers a hello with a version reply (after a heartbeat of its own when
// asked) and then reads heartbeats until the connection ends.
class VersionServer {
 public:
  VersionServer(ProductVersion offered, bool heartbeatFirst = false)
      : server_([this, offered, heartbeatFirst](int fd) { Serve(fd, offered, heartbeatFirst); }) {}
  uint16_t port() const { return server_.port(); }
  int accepted() const { return server_.accepted(); }
  Bytes hello() const {
    std::lock_guard g(lock_);
    return hello_;
  }
  void Stop() { server_.Stop(); }

 private:
  void Serve(int fd, ProductVersion offered, bool heartbeatFirst) {
    uint8_t type[2];
    Bytes hello(164);
    if (RecvAll(fd, type, 2) != 0 || coding::GetU16(type) != 0x2009) return;
    if (RecvAll(fd, hello.data(), 164) != 0) return;
    {
      std::lock_guard g(lock_);
      hello_ = hello;
    }
    if (heartbeatFirst && !SendU16(fd, 0x1004)) return;
    Bytes reply = VersionReplyMessage(offered, 0);
    if (SendAll(fd, reply.data(), static_cast<int32_t>(reply.size())) != 0) return;
    while (RecvAll(fd, type, 2) == 0) {
    }
  }

  mutable std::mutex lock_;
  Bytes hello_;
  LoopbackServer server_;  // last: its threads use the members above
};

// Serves files by the download protocol, several requests per connection.
class DownloadServer {
 public:
  struct Entry {
    uint32_t chunk = 0;   // A
    uint32_t rest = 0;    // R
    Bytes body;           // what follows the header
    size_t sendLimit = SIZE_MAX;  // cut the body here and close
    size_t stallAt = SIZE_MAX;    // send this much of the body, then nothing, open
    bool silent = false;          // answer nothing at all, the connection open
    ManualClock* trickle = nullptr;  // the body a byte a second on this clock, then close
  };

  DownloadServer() : server_([this](int fd) { Serve(fd); }) {}
  uint16_t port() const { return server_.port(); }
  int accepted() const { return server_.accepted(); }
  void Stop() { server_.Stop(); }

  void Put(const std::string& path, Entry entry) {
    std::lock_guard g(lock_);
    files_[path] = std::move(entry);
  }
  // A file split the usual way: 100 chunks and the rest.
  void PutFile(const std::string& path, const Bytes& bytes) {
    Entry e;
    e.chunk = static_cast<uint32_t>(bytes.size() / 100);
    e.rest = static_cast<uint32_t>(bytes.size() - 100 * size_t{e.chunk});
    e.body = bytes;
    Put(path, std::move(e));
  }
  std::vector<std::string> requests() const {
    std::lock_guard g(lock_);
    return requests_;
  }

 private:
  void Serve(int fd) {
    for (;;) {
      uint8_t head[6];
      if (RecvAll(fd, head, 6) != 0 || coding::GetU16(head) != 0x2010) return;
      uint32_t n = coding::GetU32(head + 2);
      if (n > 4096) return;
      std::string path(n, '\0');
      if (RecvAll(fd, path.data(), static_cast<int32_t>(n)) != 0) return;
      Entry e;
      {
        std::lock_guard g(lock_);
        requests_.push_back(path);
        auto it = files_.find(path);
        if (it != files_.end()) e = it->second;
      }
      if (e.silent) continue;  // the next read waits until the client gives up
      uint8_t header[8];
      coding::PutU32(header, e.chunk);
      coding::PutU32(header + 4, e.rest);
      if (SendAll(fd, header, 8) != 0) return;
      if (e.trickle) {
        int reader = PeerInProcess(fd);
        EXPECT_GE(reader, 0);
        TrickleBytes(fd, reader, e.body, e.trickle, 1000);
        return;
      }
      size_t count = std::min({e.body.size(), e.sendLimit, e.stallAt});
      if (SendAll(fd, e.body.data(), static_cast<int32_t>(count)) != 0) return;
      if (count == e.stallAt) continue;
      if (count < e.body.size()) {
        ::shutdown(fd, SHUT_RDWR);
        return;
      }
    }
  }

  mutable std::mutex lock_;
  std::map<std::string, Entry> files_;
  std::vector<std::string> requests_;
  LoopbackServer server_;
};

// A server that accepts and never says a word; the connections stay open
// until it stops.
struct SilentServer {
  LoopbackServer server{[](int) {}};
  uint16_t port() const { return server.port(); }
};

// Ends a session's threads at the end of a test.
inline void EndSession(const std::shared_ptr<UpdaterSession>& session) {
  session->stopping.store(true);
}

// Blocks until every thread of the session has ended.
inline void WaitForSessionThreads(const std::shared_ptr<UpdaterSession>& session) {
  for (int32_t n; (n = session->threadsRunning.load()) != 0;) session->threadsRunning.wait(n);
}

// Tells when a file appears in a folder, as it happens (inotify), so that a
// test can act while another thread or process is in the middle of a step.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string& folder)
      : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    EXPECT_TRUE(fd_.valid());
    EXPECT_GE(::inotify_add_watch(fd_.get(), folder.c_str(), IN_CREATE), 0);
  }
  // True once a file of that name was created; false when none was within
  // the guard (a test that went wrong then fails instead of hanging).
  bool WaitForCreated(const std::string& name, int guardMs = 60000) {
    return WaitFor([&](std::string_view created) { return created == name; }, guardMs);
  }
  // The same for the first file whose name starts with prefix.
  bool WaitForCreatedStartingWith(const std::string& prefix, int guardMs = 60000) {
    return WaitFor([&](std::string_view created) { return created.starts_with(prefix); }, guardMs);
  }

 private:
  bool WaitFor(const std::function<bool(std::string_view)>& matches, int guardMs) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      pollfd p{fd_.get(), POLLIN, 0};
      if (::poll(&p, 1, guardMs) != 1) return false;
      ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0 && matches(event->name)) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  UniqueFd fd_;
};

// Runs fn on a thread of its own without the capabilities that let root
// past file permissions (capabilities belong to a thread), so that a
// folder's mode counts for the test as it would for a user.
inline void RunWithoutPermissionOverride(const std::function<void()>& fn) {
  std::thread thread([&fn] {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) == 0) {
      for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[cap / 32].effective &= ~(1u << (cap % 32));
      EXPECT_EQ(::syscall(SYS_capset, &header, data), 0);
    }
    fn();
  });
  thread.join();
}

// Marks a file or folder immutable for as long as it lives, where the file
// system and our rights allow it (held() says whether they did).
class ImmutableMark {
 public:
  explicit ImmutableMark(const std::string& path) : path_(path) { held_ = Set(true); }
  ~ImmutableMark() {
    if (held_) Set(false);
  }
  bool held() const { return held_; }

 private:
  bool Set(bool on) {
    UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    int flags = 0;
    if (!fd.valid() || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    return ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0;
  }
  std::string path_;
  bool held_ = false;
};

}  // namespace updater_test
