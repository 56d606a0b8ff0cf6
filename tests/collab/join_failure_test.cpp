// A join that fails, whatever step it fails at, leaves nothing of its
// session behind: no server listening, no peer in the table, nothing
// received waiting to be applied. A workspace opened after it takes no
// change from the peers of the join that failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "collab/apply_change.h"
#include "collab/change_event_queue.h"
#include "collab/join_workspace.h"
#include "join_fixture.h"
#include "storage/problem_store.h"
#include "storage/store_writer.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"

namespace {

namespace fs = std::filesystem;
using namespace fake_host;

class JoinFailure : public JoinHostile {
 protected:
  JoinFailure() : JoinHostile(90) {}
  void TearDown() override {
    CloseWorkspaceHeader();
    JoinHostile::TearDown();
  }

  // Opens a new workspace of the user's own in the program folder, as the
  // start page does after the failure; the name of its first problem.
  std::string OpenAnotherWorkspace(int n) {
    const std::string path = own_.path() + "/own" + std::to_string(n) + ".tqs";
    EXPECT_EQ(SetWorkspacePath(path.c_str()), kHeaderOk);
    EXPECT_EQ(OpenWorkspaceHeader(), kHeaderOk);
    EXPECT_EQ(LoadTimelineIndex(), kTimelineOk);
    EXPECT_EQ(LoadWorkspace(), kLoadCreated);
    const ProblemRecord* first = GetProblemRecord(0);
    EXPECT_NE(first, nullptr);
    return first ? std::string(first->name) : std::string();
  }

  TempFolder own_;  // the user's own workspaces, beside the program folder
};

TEST_F(JoinFailure, AtAnyStepLeavesNothingRunningAndNoPeerChangeLandsInTheNextWorkspace) {
  const fs::path header = fs::path(g_joinWorkspaceFolder) / fs::path(u8"案例.tqs");
  int blocker = -1;
  struct Case {
    const char* step;
    Script script;
    int32_t result;
    std::function<void()> before = nullptr;
    std::function<void()> after = nullptr;
  } cases[] = {
      {"the host's peer capacity differs", {.stream = SendGoodItems, .capacity = 12},
       kJoinVersionMismatch},
      {"the host closes at the header", {.stream = SendGoodItems, .closeAt = MSG_HEADER},
       kJoinHeaderFailed},
      {"the host closes at the index tables",
       {.stream = SendGoodItems, .closeAt = MSG_INDEX_TABLES}, kJoinHeaderFailed},
      {"a problem without a date", {.problems = 1, .stream = SendGoodItems}, kJoinRecordFailed},
      {"the host closes at the frame header",
       {.stream = SendGoodItems, .closeAt = MSG_FRAME_HEADER}, kJoinFrameFailed},
      {"the stream is cut", {.stream = SendBoard, .closeAfterItems = true}, kJoinNetworkError},
      {"a peer table entry of no known state",
       {.stream = SendGoodItems, .table = [](std::vector<PeerRecord>& t) { t[1].state = 7; }},
       kJoinBadStream},
      {"a peer table entry with no address",
       {.stream = SendGoodItems, .table = [](std::vector<PeerRecord>& t) { t[1].ip[0] = '\0'; }},
       kJoinBadStream},
      // The header, which makes the copy a workspace, cannot take its name.
      {"the header cannot be written",
       {.stream =
            [&header](int fd) {
              fs::create_directories(header);
              SendGoodItems(fd);
            }},
       kJoinNotWritten},
      // Another program holds this instance's address and port.
      {"this instance cannot listen", {.stream = SendGoodItems}, kJoinCannotListen,
       [&] { blocker = TcpListen(Ip(HostAddress(2)), kTestPort, 1); },
       [&] { CloseSocket(blocker); }},
  };
  int n = 0;
  for (Case& c : cases) {
    if (c.before) c.before();
    EXPECT_EQ(JoinAs("案例", c.script), c.result) << c.step;
    if (c.after) c.after();
    EXPECT_FALSE(CollabServerRunning()) << c.step;
    EXPECT_TRUE(CopyPeerTable().empty()) << c.step;
    EXPECT_EQ(IncomingChangeCount(), 0) << c.step;
    EXPECT_EQ(Left(), std::vector<std::string>{"workspace"}) << c.step;

    const std::string name = OpenAnotherWorkspace(n++);
    // A peer of the failed join renames problem 0.
    EXPECT_FALSE(PeerRenamesProblemZero(HostAddress(3), HostAddress(2))) << c.step;
    for (int i = 0; i < 8 && IncomingChangeCount() > 0; ++i) ApplyIncomingChange();
    ASSERT_NE(GetProblemRecord(0), nullptr);
    EXPECT_EQ(std::string(GetProblemRecord(0)->name), name) << c.step;
    CloseWorkspaceHeader();
    FinishStoreWrites();
    ClearWorkspaceStores();
  }
}

}  // namespace
