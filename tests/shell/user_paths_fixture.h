// The main view with every piece installed in the order the main window
// installs them, two cases on board 0 and one on board 1 ("二"), the board
// manager and the right bar shown, and the
// steps a user takes: pointer moves, clicks, right clicks, keys and menu
// rows, each queued as a real input message and run through the frame loop.
#pragma once

#include <string>
#include <string_view>

#include "board/panels/panel_stack.h"
#include "board/state/board_hooks.h"
#include "board/state/shown_board.h"
#include "commands_fixture.h"
#include "frame_steps.h"
#include "platform/clock.h"
#include "shell/bars/bar_panels.h"
#include "shell/entry/incoming_changes.h"
#include "shell/view/board_panels.h"
#include "shell/view/problem_labels.h"
#include "shell/view/user_notice.h"
#include "storage/frame_board.h"

class UserPathsTest : public CommandsTest, public FrameSteps {
 protected:
  UserPathsTest() { caseY_ = 300; }  // below the top bar, above the timeline

  void PrepareHeader() override {
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    ASSERT_EQ(CreateBoard("二", &key, -1, 0).status, kBoardOk);
    AddCase("远方", 2400, 1600, 1);
    CommandsTest::PrepareHeader();
    // Clear of the board manager on the left.
    for (int i = 0; i < cases_; ++i) {
      RecordOf(i).x = 400 + 320 * i;
      ASSERT_EQ(SaveCaseRecord(2, NodeRef{0, 0, 0, i}), kCaseOk);
    }
    g_workspaceHeader.boardManagerShown = 1;
    g_workspaceHeader.rightBarShown = 1;
  }
  void SetUp() override {
    CommandsTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
    Frames(2);
  }
  void TearDown() override {
    input::Reset();
    CommandsTest::TearDown();
  }

  // The pointer moved there, and one more frame so that the hover pass and
  // the region under the pointer follow it.
  static void PointAt(int x, int y) {
    MoveTo(x, y);
    Frames();
  }
  // A left click, the pointer resting there one frame first so that the
  // press takes that place's region. Its press is stamped a second later
  // than the last one, so that two clicks are never taken for a double
  // click; the clock stands in only for the click's frames, since threads
  // left by earlier tests would race through their sleeps on it.
  static void Click(int x, int y) {
    static uint32_t later = 0;
    later += 1000;
    ManualClock clock;
    clock.Advance(later);
    MoveTo(x, y);
    Press(x, y);
    Release(x, y);
    Frames();
  }
  static void RightClick(int x, int y) {
    MoveTo(x, y);
    input::MouseButton(x, y, mouse_flag_right, true);
    Frames();
    input::MouseButton(x, y, mouse_flag_right, false);
    Frames();
  }
  // One character message, as a keyboard with Ctrl sends Ctrl+letter.
  static void Type(int code) {
    input::Char(static_cast<uint8_t>(code));
    Frames();
  }
  static void Type(std::string_view gbk) {
    for (char c : gbk) Type(static_cast<uint8_t>(c));
  }
  // Opens the menu at (x, y) and clicks the command's row; false (with a
  // failure) when the menu does not offer it.
  static bool ChooseFromMenu(int x, int y, int command) {
    RightClick(x, y);
    if (g_autoMenuVisible != 0) {
      ADD_FAILURE() << "no menu at " << x << "," << y;
      return false;
    }
    const std::string rows = "," + Rows() + ",";
    bool offered = false;
    for (int i = 0; i < Menu().rowCount; ++i) offered = offered || Menu().rowCommand[i] == command;
    if (!offered) {
      ADD_FAILURE() << "command " << command << " not among " << rows;
      return false;
    }
    Click(Menu().rowX[command] + 40, Menu().rowY[command] + 11);
    return true;
  }
  // Frames until the board load a click started has ended (the loader is
  // a thread: the frames wait for it, not for a time).
  static bool FramesUntilLoaded() {
    for (int i = 0; i < 3000; ++i) {
      Frames();
      if (g_boardLoadProgress.load() >= 100.0f) {
        Frames(3);
        return true;
      }
    }
    return false;
  }
  static std::string ClipboardText() {
    std::string text;
    ClipboardGetText(&text);
    return text;
  }
};
