#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>

#include <string>
#include <vector>

#include "collab/change_event_builders.h"
#include "collab/collab_messages.h"
#include "collab/collab_server.h"
#include "collab/discovered_workspaces.h"
#include "collab/peer_table.h"
#include "mesh_fixture.h"
#include "platform/gbk.h"
#include "storage/workspace_header.h"

namespace {

using CollabServerFlood = ServingInstanceTest;

const std::string kServer = "127.26.13.1";
const std::string kHonest = "127.26.13.2";

// A connection from source that is never spoken on; the connect is left to
// finish on its own, so a server that stops accepting holds up nothing here.
int Flood(const std::string& source) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in from = SocketAddress(source, 0), to = SocketAddress(kServer, kTestPort);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
    ::close(fd);
    return -1;
  }
  ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  return fd;
}

// A connection from source whose connect and every later receive must each
// finish within a second; -1 when the connect does not.
int ConnectWithinASecond(const std::string& source) {
  int fd = Flood(source);
  pollfd p{fd, POLLOUT, 0};
  int error = 0;
  socklen_t size = sizeof error;
  if (fd < 0 || ::poll(&p, 1, 1000) != 1 ||
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  timeval second{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &second, sizeof second);
  return fd;
}

void FloodFromTwentyAddresses(std::vector<int>* fds) {
  for (int address = 10; address < 30; ++address)
    for (int i = 0; i < kUngreetedPerAddress; ++i)
      fds->push_back(Flood("127.26.13." + std::to_string(address)));
}

// Twenty addresses open connections and never greet, far more than the
// server has slots, and the time-out that would close them is a minute
// away: an honest peer is still found and joins at once, even when the
// crowd comes back while it is greeting.
TEST_F(CollabServerFlood, AnHonestPeerJoinsWhileTwentyAddressesNeverGreet) {
  BecomeInstance(13);
  setenv("TESSALY_COLLAB_STALL_MS", "60000", 1);
  ReloadCollabSettings();
  ResetPeerTable();
  GbkCopyToField(g_hostedWorkspaceName, sizeof g_hostedWorkspaceName, "案例");
  ASSERT_EQ(StartCollabServer(), kServerStarted);

  std::vector<int> crowd;
  FloodFromTwentyAddresses(&crowd);

  int fd = ConnectWithinASecond(kHonest);
  ASSERT_GE(fd, 0) << "the name probe's connect";
  std::vector<uint8_t> ask;
  PutU16(&ask, MSG_NAME_PROBE);
  char name[kNameProbeSize] = {};
  ASSERT_TRUE(SendBytes(fd, ask));
  ASSERT_EQ(RecvAll(fd, name, sizeof name), 0) << "no answer to the name probe";
  EXPECT_STREQ(name, "案例");
  ::close(fd);

  fd = ConnectWithinASecond(kHonest);
  ASSERT_GE(fd, 0) << "the join's connect";
  ask.clear();
  PutU16(&ask, MSG_CAPACITY);
  uint32_t capacity[2] = {};
  ASSERT_TRUE(SendBytes(fd, ask));
  ASSERT_EQ(RecvAll(fd, capacity, sizeof capacity), 0) << "no answer to the capacity query";
  EXPECT_EQ(capacity[0], 0u);
  EXPECT_EQ(capacity[1], 11u);

  // The crowd again, from the addresses whose connections made room.
  FloodFromTwentyAddresses(&crowd);

  ask.clear();
  PutU16(&ask, MSG_ANNOUNCE);
  PutGreeting(&ask, kHonest, "7316");
  PutU16(&ask, MSG_HEADER);
  std::vector<uint8_t> header(sizeof(WorkspaceHeader));
  ASSERT_TRUE(SendBytes(fd, ask));
  EXPECT_EQ(RecvAll(fd, header.data(), static_cast<int32_t>(header.size())), 0)
      << "the announced join got no header";
  EXPECT_EQ(g_peerCount.load(), 2);
  ::close(fd);
  for (int f : crowd)
    if (f >= 0) ::close(f);
}

}  // namespace
