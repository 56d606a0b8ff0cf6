// The frame loop: its rates, its pacing by the (virtual) frame clock, the
// keyboard step and the states that end it.
#include <functional>
#include <string>
#include <vector>

#include "board/state/view_state.h"
#include "main_view_fixture.h"
#include "shell/bars/ticker.h"
#include "shell/entry/animation_mode.h"

namespace {

class FrameLoopTest : public MainViewTest {
 protected:
  void SetUp() override {
    MainViewTest::SetUp();
    g_animationMode = ANIM_NONE;
    g_noThrottleSeconds = -1;
    g_idleTicks = 0;
    g_testMode = 0;
    g_dragRegion = kDragNone;
    PerFrame() = nullptr;
    Routed().clear();
    // Called in every frame, resting ones included.
    g_frameLoopCalls.applyIncomingChange = [] {
      if (PerFrame()) PerFrame()();
    };
    g_frameLoopCalls.updateHover = [] { return 0; };
    g_frameLoopCalls.routeKey = [](int code) { Routed().push_back(code); };
  }
  void TearDown() override {
    PerFrame() = nullptr;
    g_frameLoopCalls.applyIncomingChange = nullptr;
    input::Reset();
    MainViewTest::TearDown();
  }

  static std::function<void()>& PerFrame() {
    static std::function<void()> f;
    return f;
  }
  static std::vector<int>& Routed() {
    static std::vector<int> r;
    return r;
  }

  // Runs the loop for `frames` frames (the per-frame step ends it); the
  // frame clock at each frame's step.
  static std::vector<uint32_t> RunFrames(int frames, std::function<void(int)> each = nullptr) {
    std::vector<uint32_t> clock;
    PerFrame() = [&] {
      if (each) each(static_cast<int>(clock.size()));
      clock.push_back(FrameClock());
      if (static_cast<int>(clock.size()) >= frames) g_appState = QUIT;
    };
    EXPECT_EQ(RunFrameLoop(), 0);
    PerFrame() = nullptr;
    return clock;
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
    if (frame == 4) SetAnimationMode(ANIM_WINDOW_DRAG);
  });
  ASSERT_EQ(clock.size(), 8u);
  // 30 frames a second in front (33 or 34 ms), 180 during a window drag.
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(static_cast<int>(clock[i] - clock[i - 1]), 33, 1) << i;
  for (int i = 6; i < 8; ++i) EXPECT_NEAR(static_cast<int>(clock[i] - clock[i - 1]), 5, 1) << i;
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
  PerFrame() = [] { g_appState = UPDATE; };
  EXPECT_EQ(RunFrameLoop(), 0);
  EXPECT_EQ(g_appState.load(), UPDATE);  // kept for main

  PerFrame() = [] { g_appState = RELAYOUT; };
  EXPECT_EQ(RunFrameLoop(), RELAYOUT);
  EXPECT_EQ(g_frameRate.load(), 75);
  PerFrame() = [] { g_appState = RESTART_WINDOW; };
  EXPECT_EQ(RunFrameLoop(), RESTART_WINDOW);

  // The hover step asking to stop, and a window closed by the desktop.
  g_frameLoopCalls.updateHover = [] { return 1; };
  EXPECT_EQ(RunFrameLoop(), 0);
  EXPECT_EQ(g_appState.load(), QUIT);
  headless_window::CloseByUser();
  EXPECT_EQ(RunFrameLoop(), 0);
  EXPECT_EQ(g_appState.load(), QUIT);
}

TEST_F(FrameLoopTest, TestModeStepsOnTheFirstFrame) {
  static int steps = 0;
  steps = 0;
  g_testMode = 1;
  g_testStepCountdown = 0;
  g_frameLoopCalls.testModeStep = [] {
    ++steps;
    g_testStepCountdown = 2;  // as a problem action pauses the steps
  };
  RunFrames(4);
  // Frame 1 steps (countdown 2 - 1 = 1), frame 2 counts down to 0, frame 3
  // steps again.
  EXPECT_EQ(steps, 2);
  g_testMode = 0;
}

TEST_F(FrameLoopTest, KeysWaitWhileTheBoardLoads) {
  input::KeyDown(VK_PRIOR);
  input::Char('a');
  SetBoardLoadProgress(25.0f);
  RunFrames(3);
  EXPECT_TRUE(Routed().empty());
  EXPECT_TRUE(kbmsg());
  SetBoardLoadProgress(100.0f);
  g_appState = RUNNING;
  RunFrames(3);
  // Page Up, then 'a', both in the first frame the loaded board allows.
  EXPECT_EQ(Routed(), (std::vector<int>{-4, 'a'}));
  EXPECT_EQ(g_animationMode, ANIM_KEY_INPUT);
}

// Fast typing: every key queued since the last frame is routed in that
// frame, in order. A key that starts a board load leaves the rest queued
// until the board is there.
TEST_F(FrameLoopTest, EveryQueuedKeyIsRoutedInItsFrameInOrder) {
  std::string typed;
  for (int i = 0; i < 103; ++i) typed += static_cast<char>('a' + i % 26);
  input::Text(typed);
  input::KeyDown(VK_HOME);
  input::KeyUp(VK_HOME);
  RunFrames(2);  // one key a frame would have routed "ab"
  std::vector<int> expected(typed.begin(), typed.end());
  expected.push_back(-2);
  EXPECT_EQ(Routed(), expected);

  Routed().clear();
  g_frameLoopCalls.routeKey = [](int code) {
    Routed().push_back(code);
    if (code == 'x') SetBoardLoadProgress(25.0f);
  };
  input::Text("wxyz");
  g_appState = RUNNING;
  RunFrames(3);
  EXPECT_EQ(Routed(), (std::vector<int>{'w', 'x'}));
  SetBoardLoadProgress(100.0f);
  g_appState = RUNNING;
  RunFrames(2);
  EXPECT_EQ(Routed(), (std::vector<int>{'w', 'x', 'y', 'z'}));
}

TEST_F(FrameLoopTest, ArrangementKeysRouteOncePerPress) {
  g_mainWindow = getHWnd();
  input::KeyDown(VK_CONTROL);
  input::KeyDown('2');
  for (int i = 0; i < 4; ++i) PollKeyboard();
  EXPECT_EQ(Routed(), (std::vector<int>{40962}));
  EXPECT_EQ(g_ctrlHeld, 1);
  input::KeyUp('2');
  PollKeyboard();
  input::KeyDown('1');
  input::KeyDown('3');
  PollKeyboard();  // 1 is tested first
  PollKeyboard();
  EXPECT_EQ(Routed(), (std::vector<int>{40962, 40961}));
  input::KeyUp('1');
  PollKeyboard();  // 3 was held all along but is now the first key down
  EXPECT_EQ(Routed(), (std::vector<int>{40962, 40961}));
  input::KeyUp(VK_CONTROL);
  PollKeyboard();
  EXPECT_EQ(g_ctrlHeld, 0);
}

TEST_F(FrameLoopTest, CtrlAltRunsOnlyTheLinkCommands) {
  g_mainWindow = getHWnd();
  static int command = 50;
  static std::vector<int> executed;
  executed.clear();
  g_frameLoopCalls.defaultCommand = [](int, int, int, int kind) { return kind == 1 ? command : -1; };
  g_frameLoopCalls.executeCommand = [](int c) { executed.push_back(c); };
  input::KeyDown(VK_CONTROL);
  input::KeyDown(VK_MENU);
  PollKeyboard();
  PollKeyboard();
  command = 52;
  PollKeyboard();
  EXPECT_EQ(executed, (std::vector<int>{50, 50}));
  EXPECT_EQ(g_lastDefaultCommand, 52);
  EXPECT_EQ(g_ctrlAltHeld, 1);
  input::KeyUp(VK_MENU);
  PollKeyboard();
  EXPECT_EQ(g_ctrlAltHeld, 0);
}

}  // namespace
