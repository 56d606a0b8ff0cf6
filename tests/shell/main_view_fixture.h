// A loaded workspace with the main view built on a headless 1600 x 900
// window, as main leaves it before the frame loop starts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "board/cases/link_drag.h"
#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/board_load_progress.h"
#include "collab/collab_server.h"
#include "platform/blit.h"
#include "platform/codec.h"
#include "platform/dirs.h"
#include "platform/draw.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/input.h"
#include "platform/window.h"
#include "res/skin_images.h"
#include "shell/bars/top_bar.h"
#include "shell/entry/frame_draw.h"
#include "shell/entry/frame_loop.h"
#include "shell/entry/upward_hooks.h"
#include "shell/start/start_window.h"
#include "shell/view/backdrop.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "shot_path.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/product_config.h"
#include "storage/sentry_store.h"
#include "shell/bars/about_panel.h"
#include "storage/settings.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"
#include "shell_floor_reset.h"
#include "temp_folder.h"
#include "workspace_helpers.h"

class MainViewTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1600;
  static constexpr int kHeight = 900;

  void SetUp() override {
    ResetShellFloor();
    SetUpwardHooks();
    RegisterSkinImages();
    dir_ = folder_.path();
    folder_.Clear();  // set up again within a test: afresh
    ASSERT_TRUE(MakeDirs(dir_ + "/workspace"));
    g_programDir = dir_;
    g_productConfigPath = dir_ + "/config.cfg";
    std::memset(g_productConfig, 0, sizeof g_productConfig);
    ASSERT_EQ(SetWorkspacePath((dir_ + "/workspace/板.tqs").c_str()), kHeaderOk);
    ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
    ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
    RepairWorkspace();
    ASSERT_GE(LoadWorkspace(), 0);
    g_newWorkspace = 0;
    PrepareHeader();
    initgraph(kWidth, kHeight, 25);
    g_window.width = kWidth;
    g_window.height = kHeight;
    g_mainView = new CMainView(kWidth, kHeight);
  }

  void TearDown() override {
    // Hosting started by a test (the identity box starts it) ends with the
    // collaboration floor's reset: a server left running would take the
    // collaboration button's menu from the next test.
    ResetShellFloor();  // the view first: it saves its board into the header
    closegraph();
  }

  // Hook for a test to change the header before the view is built.
  virtual void PrepareHeader() {}

  // A workspace saved with the board manager and the right bar hidden, for
  // tests of what lies beneath them.
  static void HideSidePanels() {
    g_workspaceHeader.boardManagerShown = 0;
    g_workspaceHeader.rightBarShown = 0;
  }

  static void ResetStores() { ClearWorkspaceStores(); }

  // The workspace read back from its files and shown in a new view, as the
  // next start of the program shows it.
  static void ReopenWorkspace() {
    delete g_mainView;
    g_mainView = nullptr;
    CloseWorkspaceHeader();
    ResetStores();
    ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
    ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
    ASSERT_GE(LoadWorkspace(), 0);
    g_mainView = new CMainView(kWidth, kHeight);
  }

  // A new case on (frame, board) at board position (x, y), saved with an
  // empty body; its slot.
  static int AddCase(const char* title, int x, int y, int board = 0, int frame = 0) {
    ObjectKey key{};
    MakeObjectKey(kKindCaseObject, &key);
    auto [status, made] = StoreNewCase(title, &key, 1, frame, board, std::make_unique<CaseBody>());
    EXPECT_EQ(status, kCaseOk);
    CaseRecord* record = GetCaseRecord(made);
    record->x = x;
    record->y = y;
    EXPECT_EQ(SaveCaseRecord(2, made), kCaseOk);
    return made.slot;
  }

  // Option byte of the current product record, in memory only.
  static void SetOption(OptionSwitch option, bool on) {
    g_productConfig[kProductRecordOffset + kOptionSwitchOffset + static_cast<int>(option)] =
        on ? 1 : 0;
  }

  static color_t Pixel(int x, int y) { return getpixel(x, y, g_frameImage); }

  // The view's input state, which the handlers under test take.
  static InputState& Input() { return g_mainView->input; }

  // Clears and composes one frame as the frame loop does.
  static int Compose() {
    cleardevice(g_frameImage);
    return DrawMainFrame(Input());
  }

  void SaveFrame(const char* name) { EXPECT_EQ(savepng(g_frameImage, ShotPath(name).c_str()), 0); }

  TempFolder folder_{"tessaly-view"};
  std::string dir_;
};
