#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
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

// How long each of the honest peer's steps may take. An upper bound for a
// loaded machine (at load 28 one second was missed): a server that stops
// serving the peer fails it still, as the crowd's stall time-out, which
// would close the peer's connection, is a minute away.
constexpr int kStepBoundMs = 15000;

// A connection from source whose connect and every later receive must each
// finish within kStepBoundMs; -1 when the connect does not.
int ConnectWithinAStep(const std::string& source) {
  int fd = Flood(source);
  pollfd p{fd, POLLOUT, 0};
  int error = 0;
  socklen_t size = sizeof error;
  if (fd < 0 || ::poll(&p, 1, kStepBoundMs) != 1 ||
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  timeval bound{kStepBoundMs / 1000, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  return fd;
}

// The honest peer's steps, each on the clock of ConnectWithinAStep. First
// the discovery's name probe, on a connection of its own.
void ProbeName(const std::string& honest) {
  int fd = ConnectWithinAStep(honest);
  ASSERT_GE(fd, 0) << "the name probe's connect";
  std::vector<uint8_t> ask;
  PutU16(&ask, MSG_NAME_PROBE);
  char name[kNameProbeSize] = {};
  const bool sent = SendBytes(fd, ask);
  const bool answered = sent && RecvAll(fd, name, sizeof name) == 0;
  ::close(fd);
  ASSERT_TRUE(answered) << "no answer to the name probe";
  EXPECT_STREQ(name, "案例");
}

// Then the join's connection (*fd) and its capacity query.
void AskCapacity(const std::string& honest, int* fd) {
  *fd = ConnectWithinAStep(honest);
  ASSERT_GE(*fd, 0) << "the join's connect";
  std::vector<uint8_t> ask;
  PutU16(&ask, MSG_CAPACITY);
  uint32_t capacity[2] = {};
  ASSERT_TRUE(SendBytes(*fd, ask));
  ASSERT_EQ(RecvAll(*fd, capacity, sizeof capacity), 0) << "no answer to the capacity query";
  EXPECT_EQ(capacity[0], 0u);
  EXPECT_EQ(capacity[1], 11u);
}

// Then its greeting on that connection, answered by the header it asks for.
void GreetAndTakeHeader(int fd, const std::string& honest) {
  std::vector<uint8_t> ask;
  PutU16(&ask, MSG_ANNOUNCE);
  PutGreeting(&ask, honest, "7316");
  PutU16(&ask, MSG_HEADER);
  std::vector<uint8_t> header(sizeof(WorkspaceHeader));
  ASSERT_TRUE(SendBytes(fd, ask));
  EXPECT_EQ(RecvAll(fd, header.data(), static_cast<int32_t>(header.size())), 0)
      << "the announced join got no header";
  EXPECT_EQ(g_peerCount.load(), 2);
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

  ASSERT_NO_FATAL_FAILURE(ProbeName(kHonest));
  int fd = -1;
  AskCapacity(kHonest, &fd);
  if (fd < 0 || HasFatalFailure()) return;

  // The crowd again, from the addresses whose connections made room.
  FloodFromTwentyAddresses(&crowd);

  GreetAndTakeHeader(fd, kHonest);
  ::close(fd);
  for (int f : crowd)
    if (f >= 0) ::close(f);
}

// Addresses that each keep one connection open and never greet: whenever
// the server closes one, its address connects again at once.
class ReconnectingCrowd {
 public:
  ReconnectingCrowd(int first, int addresses) {
    for (int a = first; a < first + addresses; ++a) {
      sources_.push_back("127.26.13." + std::to_string(a));
      fds_.push_back(Flood(sources_.back()));
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~ReconnectingCrowd() {
    stop_ = true;
    thread_.join();
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  // Waits (at most a minute: a loaded machine) until the server has closed
  // n of the crowd's connections; false when it did not.
  bool AwaitClosed(int n) {
    std::unique_lock<std::mutex> guard(lock_);
    return closed_changed_.wait_for(guard, std::chrono::seconds(60), [&] { return closed_ >= n; });
  }

 private:
  void Run() {
    while (!stop_) {
      std::vector<pollfd> polled;
      for (int fd : fds_) polled.push_back(pollfd{fd, POLLIN, 0});
      if (::poll(polled.data(), polled.size(), 20) <= 0) continue;
      for (size_t i = 0; i < polled.size(); ++i) {
        if (polled[i].revents == 0) continue;
        char byte;
        if (polled[i].fd >= 0 && ::recv(polled[i].fd, &byte, 1, MSG_DONTWAIT) > 0) continue;
        if (fds_[i] >= 0) ::close(fds_[i]);
        fds_[i] = Flood(sources_[i]);
        std::lock_guard<std::mutex> guard(lock_);
        ++closed_;
        closed_changed_.notify_all();
      }
    }
  }
  std::vector<std::string> sources_;
  std::vector<int> fds_;  // the crowd's thread alone, until it is joined
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::condition_variable closed_changed_;
  int closed_ = 0;
};

// More addresses than the waiting pool holds, one connection each, coming
// back as soon as they are closed: the pool is full and every newcomer
// takes a waiting connection's place. An honest peer, whatever its address
// sorts against the crowd's, still gets its answers, and its join, which
// waits between the capacity answer and its greeting while the crowd takes
// its turns twice over, is not the connection that goes.
TEST_F(CollabServerFlood, AnHonestPeerJoinsWhileManyAddressesComeBack) {
  struct Case {
    int addresses;
    const char* honest;
  };
  const Case cases[] = {{33, "127.26.13.2"}, {33, "127.26.13.250"}, {64, "127.26.13.2"},
                        {64, "127.26.13.250"}};
  BecomeInstance(13);
  setenv("TESSALY_COLLAB_STALL_MS", "60000", 1);
  ReloadCollabSettings();
  GbkCopyToField(g_hostedWorkspaceName, sizeof g_hostedWorkspaceName, "案例");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.addresses) + " addresses, the peer at " + c.honest);
    ResetPeerTable();
    ASSERT_EQ(StartCollabServer(), kServerStarted);
    {
      ReconnectingCrowd crowd(100, c.addresses);
      ASSERT_TRUE(crowd.AwaitClosed(c.addresses - kUngreetedPool)) << "the pool never filled";

      ASSERT_NO_FATAL_FAILURE(ProbeName(c.honest));
      int fd = -1;
      AskCapacity(c.honest, &fd);
      if (fd < 0 || HasFatalFailure()) return;
      ASSERT_TRUE(crowd.AwaitClosed(c.addresses + 2 * kUngreetedPool));
      GreetAndTakeHeader(fd, c.honest);
      ::close(fd);
    }
    StopCollabServer();
  }
}

}  // namespace
