// The window dragged by its top bar on a virtual X server, with the real
// window, frame loop and pointer: under a window manager that is slow to
// grant moves, a streamed answer goes on showing while the window moves,
// and the window ends where the hand put it. Skipped where Xvfb is not
// installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "assistant/assistant_slots.h"
#include "assistant/assistant_window.h"
#include "assistant/chat_client.h"
#include "assistant/report_panel.h"
#include "assistant/stream_server.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "commands_fixture.h"
#include "desktop_session.h"
#include "frame_steps.h"
#include "platform/clipboard.h"
#include "platform/codec.h"
#include "platform/image.h"
#include "shot_path.h"
#include "virtual_display.h"
#include "x_hand.h"

namespace {

class WindowDragTest : public CommandsTest, public FrameSteps {
 protected:
  WindowDragTest() { caseY_ = 400; }  // below the top bar
  void PrepareHeader() override {
    CommandsTest::PrepareHeader();
    HideSidePanels();
  }
  void SetUp() override {
    if (!g_desktopServer) GTEST_SKIP() << "Xvfb is not installed";
    g_llmStatus = kLlmIdle;
    CommandsTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
  }
  void TearDown() override {
    if (!g_desktopServer) return;
    for (const char* name : {"TESSALY_CHAT_URL", "TESSALY_CHAT_KEY"}) unsetenv(name);
    CommandsTest::TearDown();
    input::Reset();
  }
  // What the screen showed, as a picture in the build folder.
  static void SaveLook(const std::vector<uint32_t>& look, int width, int height, const char* name) {
    if (look.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) return;
    std::vector<color_t> pixels;
    for (uint32_t p : look) pixels.push_back(0xFF000000 | p);
    IMAGE picture;
    picture.Adopt(width, height, std::move(pixels));
    EXPECT_EQ(savepng(&picture, ShotPath(name).c_str()), 0);
  }
  static std::string Answer() {
    std::lock_guard lock(g_answerLock);
    return g_assistantSlots[0].answer;
  }
};

TEST_F(WindowDragTest, TheAnswerGoesOnShowingWhileTheWindowMovesAndTheWindowFollowsTheHand) {
  XHand hand;
  SlowWindowManager manager;  // holds every move until released
  ASSERT_TRUE(hand.ok());
  ASSERT_TRUE(manager.ok());
  std::string more;
  for (int i = 0; i < 20; ++i) more += "第二段回答\\n";
  StreamServer server({.pieces = {Delta("第一段"), Delta(more) + "data: [DONE]\n\n"}, .gate = 1});
  setenv("TESSALY_CHAT_URL", server.Base().c_str(), 1);
  setenv("TESSALY_CHAT_KEY", "k", 1);
  g_assistantWindow->Select(g_mainView->input, 0);
  ASSERT_TRUE(g_assistantWindow->StartRequest(0, true, true));
  ASSERT_TRUE(FramesUntil([] { return g_reportPanel->carried == std::string("第一段").size(); }));
  Frames(3);

  int windowX = 0, windowY = 0;
  GetWindowPosition(&windowX, &windowY);
  const CReportPanel& report = *g_reportPanel;
  const auto lookAtReport = [&] {
    return hand.Look(windowX + report.left, windowY + report.top, report.width, report.height);
  };
  const std::vector<uint32_t> before = lookAtReport();

  // The hand takes the caption strip and moves a few pixels a frame; the
  // rest of the answer comes while the button is held.
  const int pressX = 700, pressY = 20;
  int x = windowX + pressX, y = windowY + pressY;
  hand.MoveTo(x, y);
  Frames(2);
  hand.LeftButton(true);
  Frames(2);
  const auto step = [&] {
    x += 3;
    y += 1;
    hand.MoveTo(x, y);
    RunFrames(1);
  };
  for (int i = 0; i < 10; ++i) step();
  ASSERT_EQ(Input().dragRegion, kDragWindow);
  server.Open();
  ASSERT_TRUE(FramesUntil([&] {
    step();
    return g_reportPanel->carried == Answer().size() && g_llmStatus.load() == kLlmIdle;
  }));
  for (int i = 0; i < 10; ++i) step();
  ASSERT_EQ(Input().dragRegion, kDragWindow);
  // The manager has moved nothing yet: the window stands where it stood.
  const std::vector<uint32_t> during = lookAtReport();
  EXPECT_NE(during, before) << "the answer that came during the drag is not on the screen";
  SaveLook(during, report.width, report.height, "window_drag_report.png");

  hand.LeftButton(false);
  Frames(2);
  EXPECT_EQ(Input().dragRegion, kDragNone);
  // Granted at last, the moves leave the window under the hand.
  manager.Hold(false);
  int nowX = 0, nowY = 0;
  EXPECT_TRUE(FramesUntil([&] {
    GetWindowPosition(&nowX, &nowY);
    return nowX == g_window.x && nowY == g_window.y;
  })) << "the window is at " << nowX << "," << nowY << ", asked to " << g_window.x << "," << g_window.y;
  EXPECT_EQ(nowX, x - pressX) << "the hand is at " << x << "," << y;
  EXPECT_EQ(nowY, y - pressY) << "the hand is at " << x << "," << y;
}

// The window follows every step of a drag by the top bar and stays where
// the hand lets it go, the press point under the pointer: with no window
// manager and under one that frames the window with a title bar of its
// own; with steps of a few tens of pixels as a quick hand makes them, the
// same step twice in a row (the pointer then stands on the same point of
// the window as before), and a pointer moved by warps as remote desktops
// send it.
TEST_F(WindowDragTest, TheWindowFollowsEveryStepOfADragByTheTopBar) {
  XHand hand;
  ASSERT_TRUE(hand.ok());
  const int steps[][2] = {{30, 0}, {30, 0}, {25, 10}, {25, 10}, {40, -5}, {20, 20},
                          {-35, 15}, {6, 3}, {6, 3}, {6, 3}, {30, 30}};
  int sign = 1;  // each round goes back the way the last one came
  for (const bool framed : {false, true}) {
    std::optional<FramingWindowManager> manager;
    if (framed) {
      if (!FramingWindowManager::Installed()) GTEST_SKIP() << "openbox is not installed";
      manager.emplace();
      ASSERT_TRUE(FramesUntil([&] { return manager->FramesAWindow(); }));
      EXPECT_TRUE(manager->LogsInItsOwnHome());  // not in the user's home
      int x = -1, y = -1, lastX = 0, lastY = 0;
      // Framed, the window is placed anew: until it stands still.
      for (int still = 0, frames = 0; still < 10 && frames < 600; ++frames) {
        Frames();
        GetWindowPosition(&x, &y);
        still = x == lastX && y == lastY ? still + 1 : 0;
        lastX = x;
        lastY = y;
      }
    }
    for (const bool warped : {false, true}) {
      sign = -sign;
      SCOPED_TRACE(std::string(framed ? "openbox" : "no manager") + (warped ? ", warps" : ", motion"));
      const auto moveHand = [&](int x, int y) { warped ? hand.WarpTo(x, y) : hand.MoveTo(x, y); };
      int startX = 0, startY = 0;
      GetWindowPosition(&startX, &startY);
      const int pressX = 700, pressY = 20;
      int x = startX + pressX, y = startY + pressY;
      moveHand(x, y);
      Frames(2);
      hand.LeftButton(true);
      // A manager that takes the click to focus the window hands it on later.
      ASSERT_TRUE(FramesUntil([] { return Input().leftDown == 1; }));
      Frames(2);
      for (const auto& step : steps) {
        x -= sign * step[0];
        y -= sign * step[1];
        moveHand(x, y);
        int nowX = 0, nowY = 0;
        EXPECT_TRUE(FramesUntil([&] {
          GetWindowPosition(&nowX, &nowY);
          return nowX == x - pressX && nowY == y - pressY;
        })) << "the hand is at " << x << "," << y << ", the window at " << nowX << "," << nowY;
      }
      EXPECT_EQ(Input().dragRegion, kDragWindow);
      hand.LeftButton(false);
      Frames(2);
      EXPECT_EQ(Input().dragRegion, kDragNone);
      int endX = 0, endY = 0;
      GetWindowPosition(&endX, &endY);
      EXPECT_EQ(endX, x - pressX);
      EXPECT_EQ(endY, y - pressY);
      EXPECT_EQ(g_window.x, endX);
      EXPECT_EQ(g_window.y, endY);
    }
  }
}

}  // namespace

int main(int argc, char** argv) { return RunDesktopTests(argc, argv, {}); }
