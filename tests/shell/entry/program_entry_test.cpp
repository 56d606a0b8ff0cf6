// The program through its real entry: start page, main window, frames,
// quit and what the quit leaves on disk.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstring>
#include <string>
#include <thread>

#include "board/cards/case_view_tables.h"
#include "board/panels/board_manager.h"
#include "board/panels/board_manager_status_bar.h"
#include "board/state/board_switch.h"
#include "board/state/board_views.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/collab_messages.h"
#include "collab/peer_table.h"
#include "platform/clock.h"
#include "platform/draw.h"
#include "platform/workspace_lock.h"
#include "program_fixture.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "storage/case_store.h"

namespace {

// The first note of a new workspace is counted by its board's status bar:
// grey for a note without status, not the black of an empty board.
TEST_F(ProgramTest, ANewWorkspacesBoardBarCountsItsFirstNote) {
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("首个");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      EXPECT_NE(g_boardManager, nullptr);
      if (!g_boardManager) return true;
      EXPECT_EQ(g_boardManager->boardStatusCounts[0].total, 1);
      EXPECT_EQ(g_boardManager->statusBars[0]->row(3)[90], StatusBarGrey(CurrentSkin()));
      OpenPanel(BOARD_MANAGER);
      OpenPanel(BOARD_MANAGER);
      return true;
    });
    AddStep([this] {
      SaveFrame("new_workspace_boards_white.png");
      SetSkin(SKIN_STARS);
      return true;
    });
    AddStep([this] {
      EXPECT_EQ(g_boardManager->statusBars[0]->row(3)[90], StatusBarGrey(CurrentSkin()));
      SaveFrame("new_workspace_boards_stars.png");
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
}

TEST_F(ProgramTest, NewWorkspaceOpensTheMainWindowAtTheHeaderSize) {
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("首个");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] { return true; });  // one frame composed after the first step
    AddStep([this] {
      EXPECT_NE(g_mainView, nullptr);
      EXPECT_EQ(g_window.width, 1600);
      EXPECT_EQ(g_window.height, 900);
      EXPECT_EQ(getwidth(g_frameImage), 1600);
      EXPECT_EQ(getheight(g_frameImage), 901);
      // WHITE: the frame border, the tool bar's top edge over the origin
      // axis of "global coordinates".
      EXPECT_EQ(getpixel(1599, 500, g_frameImage), 0xFFD0D1D2u);
      EXPECT_EQ(getpixel(800, 65, g_frameImage), 0xFFE1E5E5u);
      EXPECT_EQ(getpixel(300, 500, g_frameImage), 0xFFFFFFFFu);
      // A new workspace starts with its one first note.
      EXPECT_EQ(g_caseViewCount, 1);
      const CaseRecord* first = GetCaseRecord(NodeRef{0, 0, 0, 0});
      EXPECT_STREQ(first ? first->title : "", "第一个便签");
      SaveFrame("main_window_white.png");
      return true;
    });
    // Paced by the frame clock: 60 a second with the high-performance
    // option a new configuration starts with.
    AddStep([] {
      static std::vector<uint32_t> clock;
      clock.push_back(FrameClock());
      if (clock.size() < 4) return false;
      for (size_t i = 1; i < clock.size(); ++i)
        EXPECT_NEAR(static_cast<int>(clock[i] - clock[i - 1]), 16, 1);
      return true;
    });
    // Panned to each bound.
    AddStep([] {
      g_mainView->PanBoard(100000, 100000);
      EXPECT_EQ(g_boardView.originX, 3865);
      EXPECT_EQ(g_boardView.originY, 2185);
      g_mainView->PanBoard(-100000, -100000);
      EXPECT_EQ(g_boardView.originX, 1600 - 3865);
      EXPECT_EQ(g_boardView.originY, 900 - 2185);
      g_mainView->PanBoard(-g_boardView.originX, -g_boardView.originY);
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Exits(), 0);
  EXPECT_EQ(g_mainView, nullptr);

  // Opened centred in the 1920 x 1040 work area at the saved 1600 x 900.
  headless_window::State window = headless_window::Get();
  EXPECT_EQ(window.x, 160);
  EXPECT_EQ(window.y, 70);
  EXPECT_FALSE(window.open);
  EXPECT_EQ(g_appState.load(), QUIT);

  // The exit marks and frame 0's board went into the saved header.
  ReopenWorkspaceHeader();
  EXPECT_EQ(g_workspaceHeader.exitMark32, 4);
  EXPECT_EQ(g_workspaceHeader.exitMark36, 1);
  EXPECT_EQ(g_workspaceHeader.exitBoard, 0);
  EXPECT_EQ(g_workspaceHeader.windowWidth, 1600);
}

// A board of seven cases, switched to within frame 0 through the board-load
// thread; then frame 1 is shown and the program quits. The next start shows
// frame 0's board again.
TEST_F(ProgramTest, BoardSwitchAndARestartAfterQuittingInFrameOne) {
  static std::vector<float> progress;
  progress.clear();
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("计划");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      EXPECT_EQ(NewBoard("第二板", -1), 0);
      const int board = static_cast<int>(g_frameTable[0].header.boardCount) - 1;
      EXPECT_EQ(board, 1);
      for (int i = 0; i < 7; ++i) {
        ObjectKey key{};
        MakeObjectKey(kKindCaseObject, &key);
        EXPECT_EQ(StoreNewCase("案例", &key, 1, 0, board, std::make_unique<CaseBody>()).status,
                  kCaseOk);
      }
      SwitchBoard(g_mainView->input, NodeRef{0, 0, board, 0});
      progress.push_back(g_boardLoadProgress);
      return true;
    });
    AddStep([] {
      progress.push_back(g_boardLoadProgress);
      return g_boardLoadProgress >= 100.0f;
    });
    AddStep([] {
      EXPECT_EQ(ShownBoard(), 1);
      EXPECT_EQ(g_caseViewCount, 7);
      SwitchBoard(g_mainView->input, NodeRef{0, 1, 0, 0});
      EXPECT_EQ(g_currentFrame, 1);
      EXPECT_EQ(g_boardLoadProgress.load(), 100.0f);  // frame 1's board is empty
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
  // 0 when the switch starts; 50 once the thread has read the records (5
  // and 25 pass in between, and the thread may be there before the first
  // look); five cards a frame (49 / 7 each), then 100.
  ASSERT_GE(progress.size(), 3u);
  EXPECT_LT(progress.front(), 50.0f);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_NE(std::find(progress.begin(), progress.end(), 85.0f), progress.end());
  EXPECT_EQ(progress.back(), 100.0f);
  for (float p : progress) EXPECT_TRUE(p == 0 || p == 5 || p == 25 || p == 50 || p == 85 || p == 100) << p;
  EXPECT_EQ(g_workspaceHeader.exitBoard, 1);

  ResetProgram();
  result = RunProgram([this] {
    ClickAt(200, 255);  // the first recent workspace
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      EXPECT_EQ(g_currentFrame, 0);
      EXPECT_EQ(g_boardOfFrame[0], 1);
      EXPECT_EQ(g_caseViewCount, 7);
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Exits(), 0);
}

bool EndsWithBye(const std::string& heard) {
  const uint16_t bye = MSG_BYE;
  return heard.size() >= sizeof bye &&
         std::memcmp(heard.data() + heard.size() - sizeof bye, &bye, sizeof bye) == 0;
}

// The update request: a connected peer hears bye while the window is still
// open, the cards are saved, the workspace is released, and the updater
// (missing beside the test program) is tried only after the main view is
// gone.
TEST_F(ProgramTest, UpdateRequestSavesReleasesAndEnds) {
  // A connected peer's end of the connection: whatever is sent to it is
  // read on, so no send waits.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  static int peerSocket = -1;
  peerSocket = pair[0];
  static std::atomic<bool> mainWindowUp{false};
  mainWindowUp = false;
  // The peer takes what arrives under `heardLock`, so at any moment a byte
  // sent is either still in the socket or already heard.
  std::mutex heardLock;
  std::string heard;
  const auto take = [&heard, fd = pair[1]] {
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) heard.append(buffer, static_cast<size_t>(n));
    return n != 0;  // 0: the connection ended
  };
  std::thread peer([&, fd = pair[1]] {
    for (bool open = true; open;) {
      pollfd ready{fd, POLLIN, 0};
      ::poll(&ready, 1, -1);
      std::lock_guard guard(heardLock);
      open = take();
    }
  });
  // When the main window closes, what the program has sent by then.
  bool byeWhileOpen = false;
  headless_window::SetOnClose([&] {
    if (!mainWindowUp.exchange(false)) return;
    std::lock_guard guard(heardLock);
    take();
    byeWhileOpen = EndsWithBye(heard);
  });
  static std::string workspace;
  static int32_t draftSlot = -1;
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("更新");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      CriticalSectionGuard guard(g_peerTableLock);
      PeerRecord& entry = g_peerTable[g_peerCount.load()];
      entry = PeerRecord{};
      entry.state = CONNECTED;
      entry.socket = peerSocket;
      std::strcpy(entry.ip, "127.0.0.9");
      g_peerCount = g_peerCount.load() + 1;
      mainWindowUp = true;
      return true;
    });
    AddStep([] {
      workspace = g_workspaceRoot;
      UnloadBoardViews(0, 0, 0);
      ObjectKey key{};
      MakeObjectKey(kKindCaseObject, &key);
      RefResult<CaseResult> stored = StoreNewCase("草稿", &key, 1, 0, 0, std::make_unique<CaseBody>());
      EXPECT_EQ(stored.status, kCaseOk);
      NodeRef made = stored.ref;
      draftSlot = made.slot;
      EXPECT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
      std::strcpy(GetCaseBody(made)->text, "未保存的正文");
      MarkCaseViewDirty(g_caseViews[made.slot]);
      g_appState = UPDATE;
      return true;
    });
  });
  headless_window::SetOnClose(nullptr);
  ResetPeerTable();  // closes the connection's end of the program
  ::shutdown(pair[1], SHUT_RD);
  peer.join();
  ::close(pair[1]);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_appState.load(), UPDATE);
  EXPECT_TRUE(byeWhileOpen);
  EXPECT_TRUE(EndsWithBye(heard));  // and nothing after it
  EXPECT_EQ(g_mainView, nullptr);
  ASSERT_FALSE(workspace.empty()) << "the program never reached its steps";
  std::string folder = workspace;
  folder.pop_back();
  EXPECT_FALSE(IsWorkspaceInUse(folder));
  // The typed body reached its file before the program ended.
  CaseRecord* record = GetCaseRecord(NodeRef{0, 0, 0, draftSlot});
  ASSERT_NE(record, nullptr);
  std::string path;
  ObjectKeyToPath(record->ownKey.kind, &path, &record->ownKey, 1);
  CaseBody stored{};
  ASSERT_TRUE(ReadCaseBodyFile(path, &stored));
  EXPECT_STREQ(stored.text, "未保存的正文");
}

}  // namespace
