/*
 * Tests LAN discovery in stages: turning a text line into a three-octet prefix, reading a
 * size-capped scan list file and its cut notice, and probing every host address of each prefix.
 * NamedHost plays a host that answers a single name probe. The probe tests share global answered
 * and refused counters, the board's notice hook and an environment variable. Each test calls
 * BecomeInstance before probing, and queued notices reach the hook only when RunMainThreadTasks
 * runs.
 */
#include "collab/lan_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "board/state/board_hooks.h"
#include "board/state/main_thread_tasks.h"
#include "collab/collab_messages.h"
#include "collab/discovered_workspaces.h"
#include "mesh_fixture.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace {

using LanDiscovery = ServingInstanceTest;

// A host that answers one name probe with its workspace's name.
struct NamedHost {
  // The thread accepts one connection and reads a two-byte message type. It replies only to a name
  // probe, with a fixed 128-byte buffer holding at most 127 name bytes, so the reply always stays
  // zero-terminated.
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
  // The join comes first because the thread blocks in TcpAccept until a probe reaches it, so a
  // probe must happen while the object lives.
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
  // For example, "10.0.256" fails because 256 exceeds one octet, and a leading space or an empty
  // octet also yields "".
  for (const auto& c : cases) EXPECT_EQ(LanPrefixOf(c.line), c.prefix) << c.line;
}

TEST_F(LanDiscovery, ScanListTakesTheFirstThreeLinesAndIsCreatedWhenMissing) {
  TempFolder folder;
  std::string path = folder.path() + "/scan.txt";
  EXPECT_TRUE(ReadScanList(path).prefixes.empty());
  EXPECT_TRUE(PathExists(path));
  std::ofstream(path) << "127.26.21\r\n10.0\n127.26.22.9\n127.26.23\n";
  EXPECT_EQ(ReadScanList(path).prefixes, (std::vector<std::string>{"127.26.21", "127.26.22"}));
}

// Past its size the list keeps the whole lines that fit, and says so.
TEST_F(LanDiscovery, ALongScanListKeepsItsWholeLinesThatFitAndTellsTheCut) {
  TempFolder folder;
  const std::string path = folder.path() + "/scan.txt";
  const std::string three = "127.26.21\n127.26.22\n127.26.23\n";
  struct {
    const char* what;
    std::string text;
    std::vector<std::string> prefixes;
    size_t readBytes;
  } cases[] = {
      {"exactly the limit", "127.26.21\n" + std::string(4075, '#') + "\n127.26.22\n", {"127.26.21", "127.26.22"},
       4096},
      {"three lines, then more", three + std::string(5000, '#'), {"127.26.21", "127.26.22", "127.26.23"},
       three.size()},
      // The third line runs past the limit; its head "127.26.2" is no prefix
      // of it.
      {"a line across the limit", "127.26.21\n" + std::string(4077, '#') + "\n127.26.234\n", {"127.26.21"},
       10 + 4078},
      {"a first line past the limit", std::string(5000, '#') + "\n127.26.21\n", {}, 0},
  };
  // Third case: the file is 10+4078+11 = 4099 bytes. Only the 4088 bytes of whole lines before the
  // limit are read, which matches the notice text checked below.
  for (const auto& c : cases) {
    ASSERT_TRUE(ReplaceFileContents(path, c.text.data(), c.text.size()));
    const ScanList list = ReadScanList(path);
    EXPECT_EQ(list.prefixes, c.prefixes) << c.what;
    EXPECT_EQ(list.readBytes, c.readBytes) << c.what;
    const bool cut = c.text.size() > kScanListBytes;
    EXPECT_EQ(list.fileBytes, cut ? static_cast<int64_t>(c.text.size()) : 0) << c.what;
    EXPECT_EQ(ScanListCutNotice(list).empty(), !cut) << c.what;
  }

  // Discovery probes what was kept, and the user hears of the cut.
  static std::vector<std::string> told;
  told.clear();
  // The hook is installed only after this drain, so a notice left by an earlier test is not
  // counted.
  RunMainThreadTasks();  // what an earlier test left to tell is not this one's
  // `told` is static because the captureless lambda must convert to a plain function pointer.
  g_boardHooks.showNotice = [](const char* text) { told.push_back(text); };
  BecomeInstance(20);
  const std::string across = cases[2].text;
  ASSERT_TRUE(ReplaceFileContents(path, across.data(), across.size()));
  ScanListDiscovery(path);
  RunMainThreadTasks();
  g_boardHooks.showNotice = nullptr;
  // One prefix was kept, so the 254 addresses .1 to .254 were each either answered or refused.
  EXPECT_EQ(g_probesAnswered.load() + g_probesRefused.load(), 254);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "scan.txt 共 4099 字节，超过了可读取的 4096 字节：只读取了开头 4088 字节中的完整行，其余部分没有读取。");
}

TEST_F(LanDiscovery, EveryHostOfThePrefixIsAskedAndADuplicateNameListedOnce) {
  BecomeInstance(20);
  setenv("TESSALY_LAN_PREFIXES", "127.26.20, 127.26.24", 1);
  {
    NamedHost first("127.26.20.1", "案例库"), second("127.26.24.254", "团队"),
        again("127.26.20.130", "案例库");
    // The hosts stay in scope so that their destructors join only after the probing is done.
    ProbeLanPrefixes(LocalLanPrefixes());
  }
  unsetenv("TESSALY_LAN_PREFIXES");
  EXPECT_EQ(g_probesAnswered.load(), 3);
  EXPECT_EQ(g_probesRefused.load(), 2 * 254 - 3);
  // Three hosts answered, but the two that share "案例库" give one entry.
  ASSERT_EQ(DiscoveredWorkspaceCount(), 2);
  std::vector<std::string> names{DiscoveredWorkspaceName(0), DiscoveredWorkspaceName(1)};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"案例库", "团队"}));
  // Without the setting the own /24 is probed.
  EXPECT_EQ(LocalLanPrefixes(), std::vector<std::string>{"127.26.20"});
}

}  // namespace
