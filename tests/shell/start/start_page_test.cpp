// The start page's actions: New, Open, recent entries, the in-use rule, a
// failed load, the help links and the caption buttons.
#include <filesystem>

#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/workspace_lock.h"
#include "board/state/main_thread_tasks.h"
#include "shell/view/user_notice.h"
#include "shell/commands/help_links.h"
#include "shell_fixture.h"
#include "storage/case_store.h"
#include "storage/worker_pool.h"

namespace {

constexpr int kNewCentreX = 560, kNewCentreY = 106;
constexpr int kOpenCentreX = 770, kOpenCentreY = 106;

std::string RecentName(int i) {
  return std::string(FieldText(g_recentList.entries[i].displayName, 128));
}

int RecentRow(const std::string& name) {
  for (int i = 0; i < g_recentList.count; ++i)
    if (RecentName(i) == name) return i;
  return -1;
}

class StartPageTest : public ShellTest {};

TEST_F(StartPageTest, NewNamesTheFileAndLoadsASeededWorkspace) {
  struct Case {
    const char* typed;
    const char* file;  // what the page creates
    bool seeded;
  } cases[] = {
      {"plan", "plan.tqs", true},
      {"plan.v2", "plan.v2.tqs", true},
      // Already a workspace name: nothing appended, and the one just made
      // is opened again (it gets its two standard frames).
      {"plan.v2.tqs", "plan.v2.tqs", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    g_startLoad.Reset();
    file_dialog_memory::PushAnswer(dir_ + "/workspace/" + c.typed);
    Click(kNewCentreX, kNewCentreY);
    ASSERT_TRUE(WaitForLoad()) << g_startLoad.StatusText();

    std::string path = dir_ + "/workspace/" + c.file;
    EXPECT_TRUE(PathExists(path));
    EXPECT_EQ(g_workspaceFilePath, path);
    EXPECT_EQ(std::string(FieldText(g_recentList.entries[0].path, 2048)), path);
    std::string name(c.file, std::strlen(c.file) - 4);
    EXPECT_EQ(RecentName(0), name);
    EXPECT_EQ(std::string(g_windowCaption), name);
    EXPECT_EQ(std::string(g_hostedWorkspaceName), name);
    EXPECT_EQ(headless_window::Get().caption, name);
    // Seeded: one frame with its board, one problem and one sentry.
    EXPECT_EQ(g_newWorkspace.load(), c.seeded ? 1 : 0);
    EXPECT_EQ(g_frameRoot.image.frameCount, c.seeded ? 1u : 3u);
    EXPECT_EQ(g_problemTable.root.count, 1u);
    EXPECT_EQ(g_sentryTable.root.count, 1u);
    EXPECT_NE(GetBoardRecord(0, 0), nullptr);
    EXPECT_TRUE(IsWorkspaceInUse(dir_ + "/workspace/" + name));  // we hold it now
    RunMainThreadTasks();
    EXPECT_FALSE(NoticeShown()) << NoticeText();  // a header made new is no mend

    CloseWorkspaceHeader();
    ClearWorkspaceStores();
    g_newWorkspace = 0;
  }
  std::vector<FileDialogRequest> requests = file_dialog_memory::TakeRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(requests[0].save);
  EXPECT_EQ(requests[0].title, "新建「工作区」...");
  EXPECT_EQ(requests[0].initialFolder, dir_ + "/workspace");
  EXPECT_EQ(requests[0].filters.at(0).patterns, "*.tqs");
  // The list kept each workspace once: the third New found plan.v2 listed.
  EXPECT_EQ(g_recentList.count, 2);
}

TEST_F(StartPageTest, OpenLoadsAnExistingWorkspaceAndIgnoresOtherFiles) {
  std::string path = MakeWorkspace("notes.2024");

  // Another extension is ignored: no entry, no load.
  file_dialog_memory::PushAnswer(dir_ + "/workspace/notes.txt");
  Click(kOpenCentreX, kOpenCentreY);
  EXPECT_EQ(g_startLoad.loadState.load(), StartLoadPhase::kIdle);
  EXPECT_EQ(g_recentList.count, 0);
  // A cancelled dialog does nothing either.
  file_dialog_memory::PushAnswer(std::nullopt);
  Click(kOpenCentreX, kOpenCentreY);
  EXPECT_EQ(g_startLoad.loadState.load(), StartLoadPhase::kIdle);

  // A name with several dots is a workspace file like any other.
  file_dialog_memory::PushAnswer(path);
  Click(kOpenCentreX, kOpenCentreY);
  ASSERT_TRUE(WaitForLoad()) << g_startLoad.StatusText();
  EXPECT_EQ(g_newWorkspace.load(), 0);
  // A one-frame workspace gets its two standard frames when it is loaded.
  EXPECT_EQ(g_frameRoot.image.frameCount, 3u);
  EXPECT_EQ(RecentName(0), "notes.2024");
  EXPECT_EQ(std::string(g_windowCaption), "notes.2024");

  std::vector<FileDialogRequest> requests = file_dialog_memory::TakeRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_FALSE(requests[2].save);
  EXPECT_EQ(requests[2].title, "读取「工作区」...");
}

TEST_F(StartPageTest, RecentRowOpensItsWorkspaceAndMovesItToTheFront) {
  MakeRecentWorkspace("alpha");
  std::string beta = MakeRecentWorkspace("beta");
  ASSERT_EQ(Page().rowCount, 2);

  MoveTo(RowX(), RowY(1));
  EXPECT_EQ(Page().hoveredRow, 1);
  Click(RowX(), RowY(1));
  ASSERT_TRUE(WaitForLoad()) << g_startLoad.StatusText();
  EXPECT_EQ(g_workspaceFilePath, beta);
  EXPECT_EQ(RecentName(0), "beta");
  EXPECT_EQ(RecentName(1), "alpha");
  // The list is saved in its new order.
  ForgetRecentList();
  ASSERT_EQ(LoadRecentList(), kRecentOk);
  EXPECT_EQ(RecentName(0), "beta");
}

TEST_F(StartPageTest, RecentEntryWhoseFileIsGone) {
  std::string kept = MakeRecentWorkspace("kept");
  std::string gone = MakeRecentWorkspace("gone");
  std::string later = MakeRecentWorkspace("later");

  // Gone before the start: main drops it before the page lists the entries.
  ASSERT_TRUE(RemoveFile(gone));
  ASSERT_EQ(DropMissingRecentEntries(), kRecentOk);
  ASSERT_EQ(Page().rowCount, 2);
  EXPECT_EQ(RecentName(0), "kept");
  EXPECT_EQ(RecentName(1), "later");

  // Gone while the page shows it: opening it makes the header anew (as New
  // does) and loads what is left of the workspace, rather than failing. Its
  // settings and view-lock password went with it: the user hears of it.
  ASSERT_TRUE(RemoveFile(later));
  RunMainThreadTasks();
  ClearNotices();
  Click(RowX(), RowY(1));
  ASSERT_TRUE(WaitForLoad()) << g_startLoad.StatusText();
  EXPECT_TRUE(PathExists(later));
  EXPECT_EQ(g_frameRoot.image.frameCount, 3u);
  RunMainThreadTasks();  // the frame loop's first step
  ASSERT_TRUE(NoticeShown());
  EXPECT_NE(NoticeText().find("设置文件丢失"), std::string::npos) << NoticeText();
  EXPECT_NE(NoticeText().find("视图锁密码已清除"), std::string::npos) << NoticeText();
  ClearNotices();
}

TEST_F(StartPageTest, WorkspaceHeldElsewhereIsShownInUseAndRefused) {
  std::string held = MakeRecentWorkspace("held");
  MakeRecentWorkspace("free");
  WorkspaceLock other;  // another process has "held" open
  ASSERT_TRUE(other.Acquire(dir_ + "/workspace/held"));
  RefreshRecentFlags();  // as main does at start-up
  g_workspaceFilePath.clear();
  ASSERT_EQ(+g_recentList.entries[0].inUse, 1);

  // Hovering shows the message (dark text where the idle page has none).
  MoveTo(RowX(), RowY(1));
  auto darkPixelsInMessage = [&] {
    int dark = 0;
    for (int y = 570; y < 590; ++y)
      for (int x = 500; x < 760; ++x)
        if ((getpixel(x, y, frame_.get()) & 0xFFFFFF) < 0x404040) ++dark;
    return dark;
  };
  EXPECT_EQ(darkPixelsInMessage(), 0);
  MoveTo(RowX(), RowY(0));
  EXPECT_EQ(Page().hoveredRow, 0);
  EXPECT_GT(darkPixelsInMessage(), 0);

  // A click on the row, New and Open on its file: all refused.
  Click(RowX(), RowY(0));
  EXPECT_EQ(g_startLoad.loadState.load(), StartLoadPhase::kIdle);
  file_dialog_memory::PushAnswer(held);
  Click(kOpenCentreX, kOpenCentreY);
  EXPECT_EQ(g_startLoad.loadState.load(), StartLoadPhase::kIdle);
  file_dialog_memory::PushAnswer(dir_ + "/workspace/held");
  Click(kNewCentreX, kNewCentreY);
  EXPECT_EQ(g_startLoad.loadState.load(), StartLoadPhase::kIdle);
  EXPECT_TRUE(g_workspaceFilePath.empty());
}

TEST_F(StartPageTest, FailedLoadShowsItsErrorAndLeavesThePageIdle) {
  MakeRecentWorkspace("ok");
  MakeRecentWorkspace("stale");
  std::string broken = MakeRecentWorkspace("broken");
  std::string crowded = MakeRecentWorkspace("crowded");

  // "stale" was free at start-up but is held by another process by now.
  WorkspaceLock other;
  ASSERT_TRUE(other.Acquire(dir_ + "/workspace/stale"));
  Click(RowX(), RowY(RecentRow("stale")));
  EXPECT_FALSE(WaitForLoad());
  EXPECT_EQ(g_startLoad.StatusText(), "无法打开工作区，它可能正在别处使用。");
  EXPECT_FALSE(g_startLoad.finished);

  // A board file that cannot be read: the load stops half-way; the page
  // says so and does not keep the half-loaded workspace held.
  ASSERT_EQ(SetWorkspacePath(broken.c_str()), kHeaderOk);
  ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  ASSERT_EQ(LoadWorkspace(), kLoadDone);
  std::string board;
  ASSERT_TRUE(BoardFilePath(0, 0, &board));
  CloseWorkspaceHeader();
  ClearWorkspaceStores();
  ASSERT_TRUE(RemoveFile(board));
  ASSERT_TRUE(MakeDirs(board));  // there, but no board record

  ASSERT_GE(RecentRow("broken"), 0);
  Click(RowX(), RowY(RecentRow("broken")));
  EXPECT_FALSE(WaitForLoad());
  EXPECT_FALSE(g_startLoad.finished);
  EXPECT_NE(g_startLoad.StatusText().find("工作区加载失败"), std::string::npos)
      << g_startLoad.StatusText();
  EXPECT_FALSE(IsWorkspaceInUse(dir_ + "/workspace/broken"));

  // Memory runs out while the cases are read: the page names the cause and
  // does not keep the workspace held.
  ASSERT_EQ(SetWorkspacePath(crowded.c_str()), kHeaderOk);
  ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  ASSERT_EQ(LoadWorkspace(), kLoadDone);
  ObjectKey key{};
  MakeObjectKey(kKindCaseNote, &key);
  ASSERT_EQ(StoreNewCase("案", &key, 1, 0, 0, std::make_unique<CaseBody>()).status, kCaseOk);
  CloseWorkspaceHeader();
  ClearWorkspaceStores();
  SetWorkerPoolFault([](WorkerPoolStep step, int thread) {
    return step == WorkerPoolStep::kRunTask && thread == 0;
  });
  ASSERT_GE(RecentRow("crowded"), 0);
  Click(RowX(), RowY(RecentRow("crowded")));
  EXPECT_FALSE(WaitForLoad());
  SetWorkerPoolFault(nullptr);
  EXPECT_FALSE(g_startLoad.finished);
  EXPECT_EQ(g_startLoad.StatusText(), "工作区加载失败（内存不足）");
  EXPECT_FALSE(IsWorkspaceInUse(dir_ + "/workspace/crowded"));

  // Idle: the status text stays on the page, and the next choice loads.
  Frame();
  EXPECT_EQ(g_startLoad.loadState.load(), StartLoadPhase::kIdle);
  ASSERT_GE(RecentRow("ok"), 0);
  Click(RowX(), RowY(RecentRow("ok")));
  EXPECT_TRUE(WaitForLoad()) << g_startLoad.StatusText();
}

// The header is mended at the very start of an open: when that open is
// refused by what it reads next, the user still hears of the mend, at the
// first open that succeeds, and only once.
TEST_F(StartPageTest, AHeaderMendIsToldAtTheNextOpenThatSucceeds) {
  std::string path = MakeRecentWorkspace("cut");
  ASSERT_EQ(SetWorkspacePath(path.c_str()), kHeaderOk);
  ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  ASSERT_GE(LoadWorkspace(), kLoadDone);
  CloseWorkspaceHeader();
  ClearWorkspaceStores();
  ASSERT_TRUE(ReplaceFileContents(path, "", 0));  // a power cut before its data
  const std::string sentries = dir_ + "/workspace/cut/0/sentry/root.sentry";
  ASSERT_TRUE(RemoveFile(sentries));
  ASSERT_TRUE(MakeDirs(sentries));  // there, but no root: this open is refused
  RunMainThreadTasks();
  ClearNotices();

  Click(RowX(), RowY(RecentRow("cut")));
  EXPECT_FALSE(WaitForLoad());
  RunMainThreadTasks();
  EXPECT_FALSE(NoticeShown());

  std::filesystem::remove(sentries);
  Frame();
  Click(RowX(), RowY(RecentRow("cut")));
  ASSERT_TRUE(WaitForLoad()) << g_startLoad.StatusText();
  RunMainThreadTasks();
  ASSERT_TRUE(NoticeShown());
  EXPECT_NE(NoticeText().find("视图锁密码已清除"), std::string::npos) << NoticeText();
  ClearNotices();
  EXPECT_FALSE(PathExists(dir_ + "/workspace/cut/repair/untold"));  // told once
}

TEST_F(StartPageTest, HelpItemsOpenTheirAddressOnlyWhenOneIsSet) {
  const Rect& manage = Page().layout.helpItems[1].area;  // article 3
  const Rect& guide = Page().layout.referenceItems[0].area;
  ASSERT_GT(manage.w, 0);

  g_helpSiteAddress.clear();
  g_guideHostAddress.clear();
  Click(manage.x + 5, manage.y + 15);
  Click(guide.x + 5, guide.y + 15);
  EXPECT_TRUE(opener_memory::TakeOpened().empty());

  g_helpSiteAddress = "https://help.example.org";
  g_guideHostAddress = "https://files.example.org";
  MoveTo(manage.x + 5, manage.y + 15);
  EXPECT_EQ(Page().helpStates[1], ButtonState::kHover);
  g_startLoad.loadState = StartLoadPhase::kLoading;  // even while a load runs
  Click(manage.x + 5, manage.y + 15);
  Click(guide.x + 5, guide.y + 15);
  g_startLoad.loadState = StartLoadPhase::kIdle;
  // The empty reference places are never hit.
  Click(Page().layout.referenceItems[1].area.x + 1, Page().layout.referenceItems[1].area.y + 15);
  EXPECT_EQ(opener_memory::TakeOpened(),
            (std::vector<std::string>{"https://help.example.org/quick/?article_id=3",
                                      "https://files.example.org/book/tq_guide.pdf"}));
  g_helpSiteAddress.clear();
  g_guideHostAddress.clear();
}

TEST_F(StartPageTest, CaptionButtonsAndWindowDrag) {
  // Minimise: pressed look while held, minimised on release.
  input::MouseButton(1030, 15, mouse_flag_left, true);
  Frame();
  EXPECT_EQ(Page().minimizeState, ButtonState::kPressed);
  input::MouseButton(1030, 15, mouse_flag_left, false);
  Frame();
  EXPECT_TRUE(headless_window::Get().minimized);

  // Close while a load runs only highlights; while idle it ends the run.
  g_startLoad.loadState = StartLoadPhase::kLoading;
  Click(1075, 15);
  EXPECT_FALSE(Page().closeRequested);
  EXPECT_EQ(Page().closeState, ButtonState::kHover);
  g_startLoad.loadState = StartLoadPhase::kIdle;
  Click(1075, 15);
  EXPECT_TRUE(Page().closeRequested);

  // Dragging by the top strip: the window follows on every third move.
  ASSERT_TRUE(SetWindowPos(getHWnd(), 100, 100));
  input::MouseButton(300, 40, mouse_flag_left, true);
  input::MouseMove(310, 45);
  input::MouseMove(320, 50);
  Frame();
  EXPECT_EQ(headless_window::Get().x, 100);
  input::MouseMove(330, 55);
  Frame();
  EXPECT_EQ(Page().mouseState, MouseState::WINDOW_DRAG);
  EXPECT_EQ(headless_window::Get().x, 130);
  EXPECT_EQ(headless_window::Get().y, 115);
  input::MouseButton(330, 55, mouse_flag_left, false);
  Frame();
  EXPECT_FALSE(Page().windowDragging);
}

}  // namespace

namespace {

TEST(WorkspaceFileName, StartsAfterTheLastSeparatorThatIsAWholeCharacter) {
  EXPECT_EQ(FileNameOffset("plan.tqs"), 0u);
  EXPECT_EQ(FileNameOffset("/home/u/workspace/plan.tqs"), 18u);
  EXPECT_EQ(FileNameOffset("C:\\ws\\plan.tqs"), 6u);
  // 0x5C as the second byte of a double-byte character is no separator.
  EXPECT_EQ(FileNameOffset("/ws/\x81\x5C" "ab.tqs"), 4u);
}

TEST_F(StartPageTest, AWorkspaceWhoseHeaderWasEmptiedOpensAndTheUserHearsOfIt) {
  std::string path = MakeRecentWorkspace("cut");
  ASSERT_TRUE(ReplaceFileContents(path, "", 0));  // a power cut before its data
  RunMainThreadTasks();
  ClearNotices();

  Click(RowX(), RowY(RecentRow("cut")));
  ASSERT_TRUE(WaitForLoad()) << g_startLoad.StatusText();
  RunMainThreadTasks();  // the frame loop's first step
  ASSERT_TRUE(NoticeShown());
  EXPECT_NE(NoticeText().find("视图锁密码已清除"), std::string::npos) << NoticeText();
  ClearNotices();
}

}  // namespace
