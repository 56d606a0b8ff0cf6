// The frame loop: its rates, its pacing by the (virtual) frame clock, the
// keyboard step and the states that end it.
#include <functional>
#include <string>
#include <vector>

#include "bars_fixture.h"
#include "board/cases/link_drag.h"
#include "board/panels/search_panel.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "shell/bars/ticker.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/commands.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/test_mode.h"

namespace {

class FrameLoopTest : public MainViewTest {
 protected:
  void SetUp() override {
    MainViewTest::SetUp();
    g_animationMode = ANIM_NONE;
    Input().dragRegion = kDragNone;
  }
  void TearDown() override {
    SetBetweenFrames(nullptr);
    input::Reset();
    MainViewTest::TearDown();
  }

  // Runs the loop for `frames` frames (ended after the last); the frame
  // clock at the end of each frame. `each(f)` acts after frame f.
  static std::vector<uint32_t> RunFrames(int frames, std::function<void(int)> each = nullptr) {
    std::vector<uint32_t> clock;
    EXPECT_EQ(RunFramesWhile([&](int frame) {
                clock.push_back(FrameClock());
                if (each) each(frame);
                return frame + 1 < frames;
              }),
              0);
    return clock;
  }
  // Runs the loop until it ends by itself, `each` acting after each frame.
  static int RunUntilItEnds(std::function<void()> each) {
    return RunFramesWhile([&](int) {
      each();
      return true;
    });
  }
};

TEST_F(FrameLoopTest, AnimationRatesFollowTheHighPerformanceOption) {
  const int normal[] = {60, 180, 60, 30, 30, 30, 30, 30, 30, 30, 30};
  for (int mode = 0; mode < kAnimationRateCount; ++mode) {
    EXPECT_EQ(AnimationRate(mode, false), normal[mode]);
    EXPECT_EQ(AnimationRate(mode, true), mode == 1 ? 180 : 60);
  }
  SetOption(OptionSwitch::HIGH_PERFORMANCE, true);
  g_idleTicks = 4;
  EXPECT_EQ(SetAnimationMode(ANIM_KEY_INPUT), 0);
  EXPECT_EQ(g_animationRate, 60);
  EXPECT_EQ(g_idleTicks, 0);
  EXPECT_EQ(g_frameModeCountdown, 5);
  SetOption(OptionSwitch::HIGH_PERFORMANCE, false);
  EXPECT_EQ(SetAnimationMode(ANIM_WINDOW_DRAG), 0);
  EXPECT_EQ(g_animationRate, 180);
  // Outside the tables nothing changes.
  EXPECT_EQ(SetAnimationMode(11), -1);
  EXPECT_EQ(SetAnimationMode(-1), -1);
  EXPECT_EQ(g_animationMode, ANIM_WINDOW_DRAG);
  EXPECT_EQ(g_animationRate, 180);
  ClearAnimationMode();
  EXPECT_EQ(g_animationMode, ANIM_NONE);
}

TEST_F(FrameLoopTest, RateOfAFrame) {
  g_mainWindow = getHWnd();
  struct Case {
    const char* what;
    int32_t mode, modeRate, countdown;
    uint8_t noMouse, noKey;
    int32_t noThrottle, idleTicks;
    bool foreground, minimised;
    int32_t expectRate, expectMode, expectIdle;
  };
  const Case cases[] = {
      {"panning", ANIM_PANNING, 30, 0, 1, 1, 0, 9, true, false, 30, ANIM_PANNING, 9},
      {"key mode running", ANIM_KEY_INPUT, 60, 2, 0, 0, 0, 0, true, false, 60, ANIM_KEY_INPUT, 0},
      {"key mode over: rate kept", ANIM_KEY_INPUT, 60, 0, 0, 0, 0, 0, true, false, 99, ANIM_NONE, 0},
      {"idle in front", ANIM_NONE, 0, 0, 1, 1, 0, 5, true, false, 45, ANIM_NONE, 5},
      {"idle in front, 6 ticks", ANIM_NONE, 0, 0, 1, 1, 0, 6, true, false, 30, ANIM_NONE, 6},
      {"idle, minimised", ANIM_NONE, 0, 0, 1, 1, 0, 0, false, true, 6, ANIM_NONE, 0},
      {"idle behind, not minimised", ANIM_NONE, 0, 0, 1, 1, 0, 2, false, false, 45, ANIM_NONE, 2},
      {"no-throttle countdown", ANIM_NONE, 0, 0, 1, 1, 3, 9, true, false, 45, ANIM_NONE, 0},
      {"a mouse message", ANIM_NONE, 0, 0, 0, 1, 0, 9, true, false, 45, ANIM_NONE, 0},
  };
  for (const Case& c : cases) {
    headless_window::SetForeground(c.foreground);
    if (c.minimised) ShowWindow(g_mainWindow, SW_SHOWMINIMIZED);
    else ShowWindow(g_mainWindow, SW_RESTORE);
    g_baseFrameRate = 45;
    g_frameRate = 99;
    g_animationMode = c.mode;
    g_animationRate = c.modeRate;
    {
      CriticalSectionGuard guard(g_frameModeLock);
      g_frameModeCountdown = c.countdown;
    }
    g_noMouseMessage = c.noMouse;
    g_noKeyMessage = c.noKey;
    g_noThrottleSeconds = c.noThrottle;
    g_idleTicks = c.idleTicks;
    ChooseFrameRate();
    EXPECT_EQ(g_frameRate.load(), c.expectRate) << c.what;
    EXPECT_EQ(g_animationMode, c.expectMode) << c.what;
    EXPECT_EQ(g_idleTicks.load(), c.expectIdle) << c.what;
  }
  headless_window::SetForeground(true);
  ShowWindow(g_mainWindow, SW_RESTORE);
}

TEST_F(FrameLoopTest, FramesArePacedByTheRateOnTheFrameClock) {
  SetOption(OptionSwitch::HIGH_PERFORMANCE, false);
  std::vector<uint32_t> clock = RunFrames(8, [](int frame) {
    if (frame == 3) SetAnimationMode(ANIM_WINDOW_DRAG);
  });
  ASSERT_EQ(clock.size(), 8u);
  // 30 frames a second in front (33 or 34 ms), 180 during a window drag.
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(static_cast<int>(clock[i] - clock[i - 1]), 33, 1) << i;
  for (int i = 5; i < 8; ++i) EXPECT_NEAR(static_cast<int>(clock[i] - clock[i - 1]), 5, 1) << i;
  EXPECT_EQ(g_appState.load(), QUIT);

  // High performance: 60 and the idle count held at 0.
  SetOption(OptionSwitch::HIGH_PERFORMANCE, true);
  ClearAnimationMode();
  g_appState = RUNNING;
  g_idleTicks = 20;
  clock = RunFrames(4);
  for (int i = 1; i < 4; ++i) EXPECT_NEAR(static_cast<int>(clock[i] - clock[i - 1]), 16, 1) << i;
  EXPECT_EQ(g_idleTicks.load(), 0);
}

TEST_F(FrameLoopTest, StatesThatEndTheLoop) {
  EXPECT_EQ(RunUntilItEnds([] { g_appState = UPDATE; }), 0);
  EXPECT_EQ(g_appState.load(), UPDATE);  // kept for main

  EXPECT_EQ(RunUntilItEnds([] { g_appState = RELAYOUT; }), RELAYOUT);
  EXPECT_EQ(g_frameRate.load(), 75);
  EXPECT_EQ(RunUntilItEnds([] { g_appState = RESTART_WINDOW; }), RESTART_WINDOW);

  // A window closed by the desktop. (The hover step's non-zero answer
  // also ends the loop, but the hover update never gives one.)
  EXPECT_EQ(RunUntilItEnds([] { headless_window::CloseByUser(); }), 0);
  EXPECT_EQ(g_appState.load(), QUIT);
}

TEST_F(FrameLoopTest, TestModeStepsOnTheFirstFrame) {
  // Each step counts the test mode's actions down (none is due here); a
  // problem action's pause (the step countdown) holds the steps.
  g_testMode = 1;
  g_testStepCountdown = 0;
  g_testActionCountdown = 10;
  std::vector<int32_t> counts;
  RunFrames(4, [&](int frame) {
    counts.push_back(g_testActionCountdown);
    if (frame == 0) g_testStepCountdown = 2;  // as a problem action pauses the steps
  });
  // Frame 1 steps, frames 2 and 3 count the pause down, frame 4 steps.
  EXPECT_EQ(counts, (std::vector<int32_t>{9, 9, 9, 8}));
  g_testMode = 0;
}

// While a board loads no key is read; then every queued key in one frame.
TEST_F(FrameLoopTest, KeysWaitWhileTheBoardLoads) {
  g_mainWindow = getHWnd();
  ASSERT_EQ(PanelIsOpen(SEARCH), 0);
  input::Char(6);  // Ctrl+F shows the search panel, hides it, shows it
  input::Char(6);
  input::Char(6);
  SetBoardLoadProgress(25.0f);
  RunFrames(3);
  EXPECT_EQ(PanelIsOpen(SEARCH), 0);
  EXPECT_TRUE(kbmsg());
  SetBoardLoadProgress(100.0f);
  g_appState = RUNNING;
  RunFrames(1);
  // All three in the first frame the loaded board allows.
  EXPECT_EQ(PanelIsOpen(SEARCH), 1);
  EXPECT_FALSE(kbmsg());
  EXPECT_EQ(g_animationMode, ANIM_KEY_INPUT);
  ClosePanel(SEARCH);
}

// Fast typing: every key queued since the last frame is routed in that
// frame. An odd number of Ctrl+F leaves the search panel shown, and only
// when all of them were read in the one frame.
TEST_F(FrameLoopTest, EveryQueuedKeyIsRoutedInItsFrame) {
  g_mainWindow = getHWnd();
  ASSERT_EQ(PanelIsOpen(SEARCH), 0);
  for (int i = 0; i < 103; ++i) input::Char(6);
  RunFrames(1);  // one key a frame would have left 102 queued
  EXPECT_EQ(PanelIsOpen(SEARCH), 1);
  EXPECT_FALSE(kbmsg());
  ClosePanel(SEARCH);
}

class FrameLoopCardTest : public FrameLoopTest {
 protected:
  void PrepareHeader() override {
    slot_ = AddCase("甲", 100, 200);
  }
  void TearDown() override {
    CancelLinkDrag();
    FrameLoopTest::TearDown();
  }
  int slot_ = 0;
};

// Held over a card, Ctrl+Alt runs its default link command (a link drag
// starts) every frame; over a region whose default is another command,
// nothing runs.
TEST_F(FrameLoopCardTest, CtrlAltRunsOnlyTheLinkCommands) {
  g_mainWindow = getHWnd();
  input::KeyDown(VK_CONTROL);
  input::KeyDown(VK_MENU);
  Input().hoverRegion = kRegionCardBase + slot_;
  PollKeyboard(*g_mainView);
  EXPECT_EQ(Input().lastDefaultCommand, CMD_LINK);
  EXPECT_TRUE(LinkDragRunning());
  EXPECT_EQ(Input().ctrlAltHeld, 1);
  CancelLinkDrag();
  PollKeyboard(*g_mainView);
  EXPECT_TRUE(LinkDragRunning());  // again while held
  CancelLinkDrag();
  Input().hoverRegion = REGION_TOP_BAR;
  PollKeyboard(*g_mainView);
  EXPECT_NE(Input().lastDefaultCommand, CMD_LINK);
  EXPECT_NE(Input().lastDefaultCommand, CMD_LINK_FROM_LIST);
  EXPECT_FALSE(LinkDragRunning());
  input::KeyUp(VK_MENU);
  PollKeyboard(*g_mainView);
  EXPECT_EQ(Input().ctrlAltHeld, 0);
}

// Ctrl+1..3 arrange the cards once per press, the lowest key first.
class ArrangementKeyTest : public BarsTest {
 protected:
  void PrepareHeader() override { slot_ = AddCase("甲", 900, 500); }
  void TearDown() override {
    input::Reset();
    BarsTest::TearDown();
  }
  CCaseView& Card() { return *g_caseViews[slot_]; }
  // Moves the card away; true when the polls that take the keys queued put
  // it back in its arranged place.
  bool PollArranges() {
    Card().MoveBy(37, 0);
    const int32_t movedX = Card().x;
    do PollKeyboard(*g_mainView);
    while (kbmsg());
    return Card().x != movedX;
  }
  int slot_ = 0;
};

TEST_F(ArrangementKeyTest, ArrangementKeysRouteOncePerPress) {
  g_mainWindow = getHWnd();
  input::KeyDown(VK_CONTROL);
  input::KeyDown('2');
  EXPECT_TRUE(PollArranges());
  EXPECT_EQ(Input().ctrlHeld, 1);
  input::KeyDown('2', true);  // the key's repeats while it is held
  input::KeyDown('2', true);
  EXPECT_FALSE(PollArranges());
  input::KeyUp('2');
  input::KeyDown('1');
  EXPECT_TRUE(PollArranges());
  input::KeyUp('1');
  input::KeyUp(VK_CONTROL);
  PollKeyboard(*g_mainView);
  EXPECT_EQ(Input().ctrlHeld, 0);

  // 1 without Ctrl is only a character's key.
  input::KeyDown('1');
  input::KeyUp('1');
  EXPECT_FALSE(PollArranges());

  // A chord that comes and goes between two frames, Ctrl let go before the
  // keys are read, still arranges: Ctrl is read from the key's own message.
  input::KeyDown(VK_CONTROL);
  input::KeyDown('3');
  input::KeyUp('3');
  input::KeyUp(VK_CONTROL);
  EXPECT_TRUE(PollArranges());
}

}  // namespace
