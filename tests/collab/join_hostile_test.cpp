#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "collab/collab_calls.h"
#include "collab/collab_messages.h"
#include "collab/discovered_workspaces.h"
#include "collab/full_copy.h"
#include "collab/join_status.h"
#include "collab/join_workspace.h"
#include "join_fixture.h"
#include "mesh_fixture.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/store_file.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace fake_host;

TEST_F(JoinHostile, BadStreamsFailTheJoinAndLeaveNothingBehind) {
  auto good = [](int fd) {
    SendBoard(fd);
    SendCase(fd);
  };
  struct Case {
    const char* what;
    Script script;
    int32_t result;
  } cases[] = {
      {"image above the cap",
       {0, 0, [](int fd) { SendItem(fd, Key(kKindCaseImage, 3), std::vector<uint8_t>(5000)); }},
       kJoinBadStream},
      {"case key in month 13",
       {0, 0,
        [](int fd) {
          SendItem(fd, Key(kKindCaseNote, 8, 13), std::vector<uint8_t>(kCaseItemSize));
        }},
       kJoinBadStream},
      {"case item of the wrong size",
       {0, 0, [](int fd) { SendItem(fd, Key(kKindCaseNote, 8), std::vector<uint8_t>(100)); }},
       kJoinBadStream},
      {"peer table of twelve", {0, 0, good, 12}, kJoinBadStream},
      {"more problems than the table holds", {0, 300, good}, kJoinHeaderFailed},
      {"host closes in the middle of the stream",
       {0, 0, [](int fd) { SendBoard(fd); }, 2, true}, kJoinNetworkError},
  };
  for (Case& c : cases) {
    EXPECT_EQ(JoinAs("案例", c.script), c.result) << c.what;
    EXPECT_EQ(Left(), std::vector<std::string>{"workspace"}) << c.what;
    EXPECT_EQ(g_joinStatus.phase.load(), JoinPhase::kIdle);
  }
  EXPECT_EQ(JoinAs("案例", {11, 0, good}), 11);
  uint32_t seen = 0;
  std::string text;
  EXPECT_TRUE(g_joinStatus.TakeReport(&seen, &text));
  EXPECT_EQ(text, "线上协作已达限制。");
}

class JoinDrops : public JoinHostile {
 protected:
  JoinDrops() : JoinHostile(52) {}
  // The files of the copy named "案例", by path below its folder.
  std::vector<std::string> Copied() const {
    std::vector<std::string> names;
    fs::path copy = fs::path(g_joinWorkspaceFolder) / fs::path(u8"案例");
    for (const auto& e : fs::recursive_directory_iterator(copy))
      if (e.is_regular_file()) names.push_back(fs::relative(e.path(), copy).generic_string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void RemoveCopy() {
    fs::remove_all(fs::path(g_joinWorkspaceFolder) / fs::path(u8"案例"));
    fs::remove(fs::path(g_joinWorkspaceFolder) / fs::path(u8"案例.tqs"));
  }
};

// Items of kinds a copy has no place for are read past and dropped, and a
// board or case the host could not read is simply missing: the join goes on
// and keeps everything else, writing nothing for what it dropped.
TEST_F(JoinDrops, ItemsOfOtherKindsAndMissingBoardsOrCasesDoNotStopTheJoin) {
  const std::string board = "0/frame/2026/01/02/03_04_05_00000007.frame";
  const std::string head = "1/case/2026/01/02/03_04_05_00000008.case";
  const std::string body = "1/case/2026/01/02/03_04_05_00000008_BODY.case";
  auto unknownItems = [](int fd) {
    SendItem(fd, Key(kKindProblem, 3), std::vector<uint8_t>(10, 0xEE));
    ObjectKey deleted = Key(static_cast<uint16_t>(kKindCaseNote | kKindDeletedFlag), 4);
    SendItem(fd, deleted, std::vector<uint8_t>(kCaseItemSize, 0xEE));
    ObjectKey strange = Key(0x4242, 5, 13);  // no date either: nothing is built from it
    SendItem(fd, strange, std::vector<uint8_t>(200000, 0xEE));
  };
  struct Case {
    const char* what;
    std::function<void(int)> stream;
    std::vector<std::string> files;  // besides the roots, frame header and header
  } cases[] = {
      {"items of other kinds around the board and case",
       [&](int fd) {
         unknownItems(fd);
         SendBoard(fd);
         unknownItems(fd);
         SendCase(fd);
       },
       {board, head, body}},
      {"the board the frame lists is missing", SendCase, {head, body}},
      {"the case the board lists is missing", SendBoard, {board}},
  };
  for (Case& c : cases) {
    ASSERT_EQ(JoinAs("案例", {0, 0, c.stream}), kJoinOk) << c.what;
    std::vector<std::string> want = c.files;
    for (const char* always : {"0/frame/2026_01_02_030405_00000009", "0/frame/root.frame",
                               "0/problem/root.problem", "0/sentry/root.sentry",
                               "0/timeline/root.timeline"})
      want.push_back(always);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(Copied(), want) << c.what;
    EXPECT_EQ(g_joinStatus.phase.load(), JoinPhase::kIdle);
    RemoveCopy();
  }
}

// What the sync probe heard, and what the copy held when its load began.
struct SyncsHeard {
  std::mutex lock;
  std::set<std::string> data, named;
  std::vector<std::string> foldersSynced;  // in the order heard
  std::vector<std::string> unsyncedAtLoad;
  bool headerLastAtLoad = false;
  int loads = 0;
};
SyncsHeard* g_syncsHeard = nullptr;

// The copy's files are all on the disk, data and names, by the time anything
// opens it (the load starts), whatever else the join did; the header that
// makes the folder a workspace reaches the disk after all of them, so that
// no cut leaves a workspace naming a partial copy.
TEST_F(JoinDrops, TheCopyIsOnTheDiskWholeBeforeItIsOpened) {
  SyncsHeard heard;
  g_syncsHeard = &heard;
  g_storeSyncProbe = [](StoreSyncStep step, std::string_view path) {
    std::lock_guard<std::mutex> guard(g_syncsHeard->lock);
    (step == kStoreDataSynced ? g_syncsHeard->data : g_syncsHeard->named).emplace(path);
    if (step == kStoreFolderSynced) g_syncsHeard->foldersSynced.emplace_back(path);
  };
  g_collabCalls.startWorkspaceLoad = [] {
    std::lock_guard<std::mutex> guard(g_syncsHeard->lock);
    ++g_syncsHeard->loads;
    fs::path copy = fs::path(g_joinWorkspaceFolder) / fs::path(u8"案例");
    for (const auto& e : fs::recursive_directory_iterator(copy)) {
      const std::string path = e.path().string();
      if (e.is_regular_file() && (!g_syncsHeard->data.count(path) || !g_syncsHeard->named.count(path)))
        g_syncsHeard->unsyncedAtLoad.push_back(path);
    }
    const std::vector<std::string>& order = g_syncsHeard->foldersSynced;
    const std::string header = copy.string() + ".tqs";
    g_syncsHeard->headerLastAtLoad = !order.empty() && order.back() == header &&
                                     std::count(order.begin(), order.end(), header) == 1;
  };
  const int32_t result = JoinAs("案例", {0, 0, [](int fd) {
                                           SendBoard(fd);
                                           SendCase(fd);
                                         }});
  g_storeSyncProbe = nullptr;
  g_collabCalls.startWorkspaceLoad = nullptr;
  g_syncsHeard = nullptr;
  ASSERT_EQ(result, kJoinOk);
  EXPECT_EQ(heard.loads, 1);
  EXPECT_EQ(heard.unsyncedAtLoad, std::vector<std::string>{});
  EXPECT_TRUE(heard.headerLastAtLoad);
  EXPECT_GE(Copied().size(), 8u);  // the board, the case's two files, the roots ...
  RemoveCopy();
}

// A file the disk refuses in the middle of the copy (here: one longer than
// the process may write, which fails as a full disk does) fails the join,
// which says so and leaves nothing of the copy behind.
TEST_F(JoinDrops, AFileTheDiskRefusesFailsTheJoinAndLeavesNothing) {
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 40000;  // a board fits; a case's 64 KiB files do not
  auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const int32_t result = JoinAs("案例", {0, 0, [](int fd) {
                                           SendBoard(fd);
                                           for (int i = 0; i < 40; ++i) SendCase(fd);
                                         }});
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(result, kJoinNotWritten);
  EXPECT_EQ(Left(), std::vector<std::string>{"workspace"});
  uint32_t seen = 0;
  std::string text;
  EXPECT_TRUE(g_joinStatus.TakeReport(&seen, &text));
  EXPECT_EQ(text, "网络出现错误。");
  EXPECT_EQ(g_joinStatus.phase.load(), JoinPhase::kIdle);
}

class JoinNames : public JoinHostile {
 protected:
  JoinNames() : JoinHostile(51) {}
};

TEST_F(JoinNames, ThatCouldLeaveTheFolderAreRefusedAndATakenNameGetsASuffix) {
  auto good = [](int fd) {
    SendBoard(fd);
    SendCase(fd);
  };
  for (const char* name : {"../evil", "..", ".hidden", "a/b", "a\\b", "", "tab\there"}) {
    ClearDiscoveredWorkspaces();
    AddDiscoveredWorkspace(HostAddress(1), name);
    EXPECT_EQ(JoinWorkspaceThread(0), kJoinBadName) << name;
  }
  EXPECT_EQ(Left(), std::vector<std::string>{"workspace"});
  EXPECT_EQ(JoinFolderName("案例"), "案例");  // a trail byte may be any byte but NUL

  fs::create_directories(fs::path(g_joinWorkspaceFolder) / "team");
  ASSERT_EQ(JoinAs("team", {0, 0, good}), kJoinOk);
  fs::path copy = fs::path(g_joinWorkspaceFolder) / "team_1";
  EXPECT_TRUE(fs::exists(copy.string() + ".tqs"));
  EXPECT_TRUE(fs::is_regular_file(copy / "0/frame/root.frame"));
  EXPECT_EQ(fs::file_size(copy / "0/frame/2026_01_02_030405_00000009"), kFrameHeaderSize);
  EXPECT_TRUE(fs::is_empty(fs::path(g_joinWorkspaceFolder) / "team"));
}

}  // namespace
