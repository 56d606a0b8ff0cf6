// A program folder of its own for every test, a headless start window, and
// helpers that drive the start page frame by frame with injected input.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "collab/collab_calls.h"
#include "collab/discovered_workspaces.h"
#include "collab/join_status.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/dirs.h"
#include "platform/file_dialog.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/opener.h"
#include "platform/pending_char.h"
#include "platform/window.h"
#include "shell/commands/workspace_file_dialog.h"
#include "shell/entry/load_workspace_thread.h"
#include "shell/start/start_page.h"
#include "shell/start/start_window.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/recent_workspaces.h"
#include "storage/sentry_store.h"
#include "storage/service_config.h"
#include "storage/timeline.h"
#include "storage/user_identity.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "storage/workspace_stores.h"
#include "shell_floor_reset.h"
#include "temp_folder.h"

#if TESSALY_TEST_SKIN_IMAGES
#include "res/skin_images.h"
#endif

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShellFloor();
#if TESSALY_TEST_SKIN_IMAGES
    RegisterSkinImages();
#endif
    dir_ = folder_.path();
    folder_.Clear();  // set up again within a test: afresh
    ASSERT_TRUE(MakeDirs(dir_ + "/workspace"));
    g_programDir = dir_;
    g_recentListPath = dir_ + "/table.cfg";
    g_defaultWorkspaceFolder = dir_ + "/workspace";
    g_joinWorkspaceFolder = g_defaultWorkspaceFolder;
    ASSERT_EQ(LoadRecentList(), kRecentOk);
    ASSERT_EQ(LoadServiceConfig(), kServiceConfigOk);
    ClearDiscoveredWorkspaces();
    file_dialog_memory::TakeRequests();
    opener_memory::TakeOpened();
    initgraph(StartPage::kWidth, StartPage::kHeight, 25);  // also empties the input queues
    frame_ = std::make_unique<IMAGE>(StartPage::kWidth, StartPage::kHeight);
  }

  void TearDown() override {
    WaitForLoad();
    ResetShellFloor();
    g_workspaceFilePath.clear();
    closegraph();
  }

  // A workspace made and closed again, as an earlier run would leave it.
  std::string MakeWorkspace(const std::string& name) {
    std::string path = dir_ + "/workspace/" + name + ".tqs";
    EXPECT_EQ(SetWorkspacePath(path.c_str()), kHeaderOk);
    EXPECT_EQ(OpenWorkspaceHeader(), kHeaderOk);
    EXPECT_EQ(LoadTimelineIndex(), kTimelineOk);
    RepairWorkspace();
    EXPECT_EQ(LoadWorkspace(), kLoadCreated);
    CloseWorkspaceHeader();
    ClearWorkspaceStores();
    g_newWorkspace = 0;
    return path;
  }

  // ... and listed in the recent list.
  std::string MakeRecentWorkspace(const std::string& name) {
    std::string path = MakeWorkspace(name);
    EXPECT_GE(AddRecentEntry(name + ".tqs", path), 0);
    EXPECT_EQ(SaveRecentList(), kRecentOk);
    return path;
  }

  StartPage& Page() {
    if (!page_) page_ = std::make_unique<StartPage>(100, 100);
    return *page_;
  }

  void Frame() { Page().Frame(frame_.get()); }
  // A started join runs on its own thread; this waits for its end (it fails
  // at once where nothing listens) and lets the page show its last report.
  void WaitForJoin() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // a loaded machine
    while (g_joinStatus.phase.load() != JoinPhase::kIdle && std::chrono::steady_clock::now() < deadline)
      usleep(1000);
    Frame();
  }
  void MoveTo(int x, int y) {
    input::MouseMove(x, y);
    Frame();
  }
  void Click(int x, int y) {
    input::MouseButton(x, y, mouse_flag_left, true);
    input::MouseButton(x, y, mouse_flag_left, false);
    Frame();
  }
  void Wheel(int x, int y, int delta, int times = 1) {
    for (int i = 0; i < times; ++i) input::MouseWheel(x, y, delta);
    Frame();
  }
  // Characters go one a frame, as the page reads them.
  void Type(std::string_view gbk) {
    for (char c : gbk) {
      input::Char(static_cast<uint8_t>(c));
      Frame();
    }
  }
  void Key(int virtualKey) {
    input::KeyDown(virtualKey);
    Frame();
    input::KeyUp(virtualKey);
    Frame();
  }

  // Row k of the visible list, and the New and Open buttons.
  static constexpr int RowX() { return 200; }
  static constexpr int RowY(int k) { return 255 + 50 * k; }

  // Until the load started by the page has ended; true when it loaded.
  static bool WaitForLoad() {
    for (int i = 0; i < 4000; ++i) {
      if (g_startLoad.finished) return true;
      if (g_startLoad.loadState == StartLoadPhase::kIdle) return false;
      Sleep(5);
    }
    ADD_FAILURE() << "the load did not end";
    return false;
  }

  TempFolder folder_{"tessaly-shell"};
  std::string dir_;
  std::unique_ptr<StartPage> page_;
  std::unique_ptr<IMAGE> frame_;
};
