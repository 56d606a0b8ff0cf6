// An instance's collaboration settings for one test (its own 127.26.n.0/24,
// a test port, short time-outs) and a raw peer: plain sockets bound to an
// address of that /24, speaking the protocol byte by byte.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "collab/collab_server.h"
#include "collab/collab_settings.h"
#include "collab/peer_table.h"
#include "collab/socket_transfer.h"
#include "collab_floor_reset.h"
#include "platform/gbk.h"
#include "platform/net.h"
#include "storage/service_config.h"
#include "storage/user_identity.h"

// A port of this test program's own: the same test run side by side from
// another build (or by another ctest) listens on the same addresses, and with
// one shared port the second could not listen or would join the first's host.
// Below the ephemeral range, where a test's bound source sockets take theirs.
inline const uint16_t kTestPort = static_cast<uint16_t>(20000 + ::getpid() % 12000);

// This process is instance 127.26.net.1 with access code "7316".
inline void BecomeInstance(int net, const char* name = "host") {
  std::string own = "127.26." + std::to_string(net) + ".1";
  setenv("TESSALY_COLLAB_ADDRESS", own.c_str(), 1);
  setenv("TESSALY_COLLAB_PORT", std::to_string(kTestPort).c_str(), 1);
  setenv("TESSALY_COLLAB_STALL_MS", "300", 1);
  setenv("TESSALY_COLLAB_CONNECT_MS", "300", 1);
  setenv("TESSALY_COLLAB_IMAGE_MAX", "4096", 1);
  ReloadCollabSettings();
  ForgetServiceConfig();
  std::strcpy(g_serviceConfig.accessCode, "7316");
  ForgetOwnIdentity();
  GbkCopyToField(g_ownIdentity.userName, sizeof g_ownIdentity.userName, name);
  ClearPeerTable();
}

// A test whose instance serves or meets peers: afterwards the server is
// stopped and what a session or a join leaves behind (a copy not yet
// servable, the mode, the peers and their connections, what was
// discovered) is undone with every floor below, so the next test in the
// process starts its own.
class ServingInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetCollabFloor(); }
  void TearDown() override { ResetCollabFloor(); }
};

inline uint32_t Ip(const std::string& text) {
  uint32_t ip = 0;
  EXPECT_TRUE(ParseIpv4(text.c_str(), &ip)) << text;
  return ip;
}

inline sockaddr_in SocketAddress(const std::string& ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(Ip(ip));
  return a;
}

// A connection from source to target:kTestPort, or -1.
inline int RawConnect(const std::string& source, const std::string& target) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from = SocketAddress(source, 0), to = SocketAddress(target, kTestPort);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

// True when the other side closed the connection (within five seconds).
inline bool PeerClosed(int fd) {
  char byte;
  for (;;) {
    ssize_t n = ::recv(fd, &byte, 1, 0);
    if (n == 0) return true;
    if (n < 0) return errno == ECONNRESET;
  }
}

inline void Put(std::vector<uint8_t>* out, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
inline void PutU16(std::vector<uint8_t>* out, uint16_t v) { Put(out, &v, sizeof v); }
inline void PutU32(std::vector<uint8_t>* out, uint32_t v) { Put(out, &v, sizeof v); }

// A greeting body: address text (16) and an identity with code at 48.
inline void PutGreeting(std::vector<uint8_t>* out, const std::string& ip, const char* code,
                        const char* name = "peer") {
  char address[16] = {};
  std::strncpy(address, ip.c_str(), 15);
  Put(out, address, sizeof address);
  UserIdentity identity{};
  std::strncpy(identity.userName, name, 31);
  std::strncpy(reinterpret_cast<char*>(&identity) + 48, code, 12);
  Put(out, &identity, sizeof identity);
}

inline bool SendBytes(int fd, const std::vector<uint8_t>& bytes) {
  return SendAll(fd, bytes.data(), static_cast<int32_t>(bytes.size())) == 0;
}
