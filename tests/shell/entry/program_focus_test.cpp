// What is in front takes Esc, seen through the real entry and frame loop:
// panels opened from the top bar's menu come to the front with the focus,
// and the relation explorer's overlay takes Esc over a focused panel. A
// joined copy whose host goes says so.
#include <cstdlib>
#include <functional>
#include <tuple>
#include <utility>

#include "analysis/explorer.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/state/input_state.h"
#include "collab/collab_messages.h"
#include "collab/collab_server.h"
#include "collab/joined_host.h"
#include "collab/mesh_fixture.h"
#include "program_fixture.h"
#include "shell/bars/about_panel.h"
#include "shell/bars/top_bar.h"
#include "shell/commands/auto_menu.h"
#include "shell/view/user_notice.h"

namespace {

class ProgramFocusTest : public ProgramTest {
 protected:
  static void AddKey(uint8_t key) {
    AddStep([key] {
      input::Char(key);
      return true;
    });
  }
  static void OpenTopBarMenu() {
    AddClick([] { return std::pair{g_topBar->menuButton.x + 14, g_topBar->menuButton.y + 14}; });
    AddStep([] { return g_autoMenuVisible.load() == 0; });
  }
  // The panel is the front one and has the focus; Esc then closes it and
  // leaves the right bar open.
  static void AddEscClosesFrontPanel(int32_t panel) {
    AddStep([panel] {
      EXPECT_EQ(FindOpenPanel(panel), 0) << panel;
      EXPECT_EQ(g_mainView->input.focusRegion, panel);
      return true;
    });
    AddKey(27);
    AddStep([panel] {
      EXPECT_LT(FindOpenPanel(panel), 0) << panel;
      EXPECT_GE(FindOpenPanel(RIGHT_BAR), 0);
      EXPECT_EQ(PanelIsOpen(RIGHT_BAR), 1);
      EXPECT_EQ(g_mainView->input.focusRegion, RIGHT_BAR);
      return true;
    });
  }
};

TEST_F(ProgramFocusTest, WhatWasOpenedLastTakesEsc) {
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("焦点");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] { return g_boardLoadProgress >= 100.0f && g_caseViews[0] != nullptr; });
    // The right bar in front with the focus, as a press on it leaves it.
    AddStep([] {
      EXPECT_GE(FindOpenPanel(RIGHT_BAR), 0);
      BringPanelToFront(RIGHT_BAR);
      SetFocusRegion(g_mainView->input, RIGHT_BAR);
      return true;
    });
    // About (102) by its accelerator, the update notice (103) by its row.
    OpenTopBarMenu();
    AddKey('a');
    AddEscClosesFrontPanel(ABOUT);
    OpenTopBarMenu();
    AddClick([] {
      const CAutoMenu& menu = *g_autoMenu;
      return std::pair{menu.rowX[CMD_CHECK_UPDATE] + 40, menu.rowY[CMD_CHECK_UPDATE] + 11};
    });
    AddStep([this] {
      SaveFrame("update_notice_in_front.png");
      return true;
    });
    AddEscClosesFrontPanel(UPDATE_NOTICE);

    // The explorer opened while the right bar has the focus: Esc closes the
    // explorer, not the panel under its overlay.
    AddStep([] {
      OpenExplorerForCase(g_caseViews[0]->ref);
      EXPECT_TRUE(ExplorerIsOpen());
      EXPECT_EQ(g_mainView->input.focusRegion, RIGHT_BAR);
      return true;
    });
    AddKey(27);
    AddStep([] {
      EXPECT_FALSE(ExplorerIsOpen());
      EXPECT_GE(FindOpenPanel(RIGHT_BAR), 0);
      EXPECT_EQ(PanelIsOpen(RIGHT_BAR), 1);
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
}

// A greeted connection from a peer on 127.26.42.0/24 to this instance's
// server; -1 when it could not be made.
int GreetAs(const std::string& ip) {
  int fd = RawConnect(ip, "127.26.42.1");
  if (fd < 0) return -1;
  std::vector<uint8_t> hello;
  PutU16(&hello, MSG_PEER_HELLO);
  PutGreeting(&hello, ip, "7316");
  PutU32(&hello, 1);
  if (!SendBytes(fd, hello)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// This instance joined the workspace of 127.26.42.2. Another peer leaving
// changes nothing; once the host's connection ends, the top bar's button
// leaves its connected state and a notice says that changes stay local.
TEST_F(ProgramFocusTest, AJoinedCopyShowsThatItsHostWent) {
  setenv("TESSALY_COLLAB_ADDRESS", "127.26.42.1", 1);
  setenv("TESSALY_COLLAB_PORT", std::to_string(kTestPort).c_str(), 1);
  setenv("TESSALY_COLLAB_STALL_MS", "2000", 1);
  ReloadCollabSettings();
  static int host = -1, other = -1;
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("协作");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      std::strcpy(g_serviceConfig.accessCode, "7316");
      EXPECT_EQ(StartCollabServer(), kServerStarted);
      WatchJoinedHost(Ip("127.26.42.2"));
      g_topBar->collabState = 1;  // as a joined copy's window starts
      host = GreetAs("127.26.42.2");
      other = GreetAs("127.26.42.3");
      EXPECT_GE(host, 0);
      EXPECT_GE(other, 0);
      return true;
    });
    AddStep([] { return ActiveCollabConnections() == 2; });
    AddStep([] {
      ::close(other);
      return true;
    });
    AddStep([] { return ActiveCollabConnections() == 1; });
    AddStep([] {
      EXPECT_FALSE(NoticeShown());
      EXPECT_EQ(g_topBar->collabState, 1);
      ::close(host);
      return true;
    });
    AddStep([] { return NoticeShown(); });
    AddStep([this] {
      EXPECT_NE(NoticeText().find("只保存在本机"), std::string::npos) << NoticeText();
      EXPECT_EQ(g_topBar->collabState, 0);
      EXPECT_TRUE(JoinedHostLost());
      SaveFrame("host_lost_notice.png");
      return true;
    });
    AddKey(27);  // the notice holds the keyboard: Esc closes it
    AddStep([] {
      EXPECT_FALSE(NoticeShown());
      WatchJoinedHost(0);
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
  unsetenv("TESSALY_COLLAB_ADDRESS");
  unsetenv("TESSALY_COLLAB_PORT");
  unsetenv("TESSALY_COLLAB_STALL_MS");
  ReloadCollabSettings();
}

}  // namespace
