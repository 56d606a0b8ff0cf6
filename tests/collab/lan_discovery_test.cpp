#include "collab/lan_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "collab/collab_messages.h"
#include "collab/discovered_workspaces.h"
#include "mesh_fixture.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace {

using LanDiscovery = ServingInstanceTest;

// A host that answers one name probe with its workspace's name.
struct NamedHost {
  NamedHost(const std::string& ip, const char* workspace) {
    listenFd = TcpListen(Ip(ip), kTestPort, 4);
    EXPECT_GE(listenFd, 0) << ip;
    std::string name = workspace;
    server = std::thread([this, name] {
      int fd = TcpAccept(listenFd, nullptr, nullptr);
      uint16_t type = 0;
      char reply[128] = {};
      name.copy(reply, sizeof reply - 1);
      if (RecvAll(fd, &type, 2) == 0 && type == MSG_NAME_PROBE) SendAll(fd, reply, sizeof reply);
      CloseSocket(fd);
    });
  }
  ~NamedHost() {
    server.join();
    CloseSocket(listenFd);
  }
  int listenFd = -1;
  std::thread server;
};

TEST_F(LanDiscovery, PrefixesAreThreeDecimalOctets) {
  struct {
    const char* line;
    const char* prefix;
  } cases[] = {
      {"192.168.5", "192.168.5"},   {"192.168.5.77", "192.168.5"}, {"10.1.2\r\n", "10.1.2"},
      {"10.0", ""},                 {"10.0.0.1.5", ""},            {"10.0.256", ""},
      {"10.0.x", ""},               {"10..1", ""},                 {" 10.0.1", ""},
      {"1000.1.1", ""},             {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LanPrefixOf(c.line), c.prefix) << c.line;
}

TEST_F(LanDiscovery, ScanListTakesTheFirstThreeLinesAndIsCreatedWhenMissing) {
  TempFolder folder;
  std::string path = folder.path() + "/scan.txt";
  EXPECT_TRUE(ReadScanList(path).empty());
  EXPECT_TRUE(PathExists(path));
  std::ofstream(path) << "127.26.21\r\n10.0\n127.26.22.9\n127.26.23\n";
  EXPECT_EQ(ReadScanList(path), (std::vector<std::string>{"127.26.21", "127.26.22"}));
}

TEST_F(LanDiscovery, EveryHostOfThePrefixIsAskedAndADuplicateNameListedOnce) {
  BecomeInstance(20);
  setenv("TESSALY_LAN_PREFIXES", "127.26.20, 127.26.24", 1);
  {
    NamedHost first("127.26.20.1", "案例库"), second("127.26.24.254", "团队"),
        again("127.26.20.130", "案例库");
    ProbeLanPrefixes(LocalLanPrefixes());
  }
  unsetenv("TESSALY_LAN_PREFIXES");
  EXPECT_EQ(g_probesAnswered.load(), 3);
  EXPECT_EQ(g_probesRefused.load(), 2 * 254 - 3);
  ASSERT_EQ(DiscoveredWorkspaceCount(), 2);
  std::vector<std::string> names{DiscoveredWorkspaceName(0), DiscoveredWorkspaceName(1)};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"案例库", "团队"}));
  // Without the setting the own /24 is probed.
  EXPECT_EQ(LocalLanPrefixes(), std::vector<std::string>{"127.26.20"});
}

}  // namespace
