// A joined copy that cannot be opened: the page goes back to its choices,
// and the session the join began ends with it, so that the workspace the
// user opens next takes no change from the joined workspace's peers.
#include <stdlib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collab/apply_change.h"
#include "collab/change_event_queue.h"
#include "collab/join_fixture.h"
#include "platform/workspace_lock.h"
#include "shell_fixture.h"

namespace {

using namespace fake_host;

constexpr int kNet = 91;

class JoinedCopyTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    BecomeInstance(kNet, "joiner");
    setenv("TESSALY_COLLAB_ADDRESS", Address(2).c_str(), 1);
    ReloadCollabSettings();
    GbkCopyToField(g_serviceConfig.userName, sizeof g_serviceConfig.userName, "joiner");
    g_collabCalls.startWorkspaceLoad = StartLoadWorkspace;
  }
  void TearDown() override {
    g_collabCalls.startWorkspaceLoad = nullptr;
    ShellTest::TearDown();
    for (const char* name : {"TESSALY_COLLAB_ADDRESS", "TESSALY_COLLAB_PORT", "TESSALY_COLLAB_STALL_MS",
                             "TESSALY_COLLAB_CONNECT_MS", "TESSALY_COLLAB_IMAGE_MAX"})
      unsetenv(name);
    ReloadCollabSettings();
  }
  static std::string Address(int host) {
    return "127.26." + std::to_string(kNet) + "." + std::to_string(host);
  }
};

TEST_F(JoinedCopyTest, ThatCannotBeOpenedEndsItsSessionBeforeTheNextWorkspaceOpens) {
  MakeRecentWorkspace("own");
  // The load fails before the join's thread goes on: whatever the join
  // tells after its load began, the page must still end on the failure.
  g_collabCalls.startWorkspaceLoad = [] {
    StartLoadWorkspace();
    while (g_startLoad.loadState == StartLoadPhase::kLoading) std::this_thread::yield();
  };
  // Another program takes the copy's folder while it arrives: the join
  // succeeds, the copy's load finds it in use.
  auto other = std::make_shared<WorkspaceLock>();
  const std::string copy = dir_ + "/workspace/team";
  {
    ASSERT_EQ(AddDiscoveredWorkspace(Address(1), "team"), 0);
    FakeHost host(kNet, Script{.stream = [other, copy](int fd) {
                                 EXPECT_TRUE(other->Acquire(copy));
                                 SendGoodItems(fd);
                               }});
    Click(290, 190);  // the LAN tab
    ASSERT_EQ(Page().tab, StartTab::kLan);
    Click(RowX(), RowY(0));
    WaitForJoin();
  }
  EXPECT_FALSE(WaitForLoad());
  EXPECT_EQ(g_startLoad.StatusText(), "无法打开工作区，它可能正在别处使用。");
  EXPECT_FALSE(CollabServerRunning());
  EXPECT_TRUE(CopyPeerTable().empty());
  EXPECT_EQ(IncomingChangeCount(), 0);

  Click(100, 190);  // the recent tab
  Click(RowX(), RowY(0));
  ASSERT_TRUE(WaitForLoad()) << g_startLoad.StatusText();
  ASSERT_NE(GetProblemRecord(0), nullptr);
  const std::string name = GetProblemRecord(0)->name;

  // A peer of the joined workspace renames its problem 0.
  EXPECT_FALSE(PeerRenamesProblemZero(Address(3), Address(2))) << "the joined copy's server still listens";
  for (int i = 0; i < 8 && IncomingChangeCount() > 0; ++i) ApplyIncomingChange();
  EXPECT_EQ(std::string(GetProblemRecord(0)->name), name);
}

}  // namespace
