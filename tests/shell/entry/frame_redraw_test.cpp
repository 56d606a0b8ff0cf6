// Frames composed only when something shown changes: a scripted session run
// frame by frame twice, once composing every frame and once composing on
// demand, must show the same picture in every frame; at rest nothing is
// composed. The start window rests the same way.
#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "bars_fixture.h"
#include "board/cards/shown_cards.h"
#include "board/panels/navigator.h"
#include "board/state/main_thread_tasks.h"
#include "collab/change_event_builders.h"
#include "collab/peer_table.h"
#include "platform/clock.h"
#include "redraw_session.h"
#include "shell/bars/ticker.h"
#include "shell/entry/animation_mode.h"
#include "shell/start/start_page.h"
#include "shell/start/start_window.h"
#include "shell_fixture.h"

namespace {

class FrameRedrawTest : public BarsTest {
 protected:
  void PrepareHeader() override {
    AddCase("甲", 100, 120);
    AddCase("乙", 700, 300);
  }
  void TearDown() override {
    SetRedrawEveryFrame(false);
    BarsTest::TearDown();
  }

  using Run = RedrawRun;
  static Run RunSession(bool everyFrame, int frames, const std::function<void(int)>& script) {
    return RunRedrawSession(everyFrame, frames, script);
  }
  static int Count(const std::vector<bool>& flags, int from, int to) { return CountFlags(flags, from, to); }
};

// Pointer, clicks, Ctrl, typing, a pan, a peer arriving, a main-thread task
// and the caret's turn, with rests between them longer than the time input
// keeps frames coming (30 frames at 30 frames a second).
TEST_F(FrameRedrawTest, EveryFrameShowsWhatComposingEveryFrameShows) {
  ManualClock clock;  // double clicks and dates alike in both runs
  const auto script = [](int f) {
    switch (f) {
      case 40: input::MouseMove(150, 160); break;
      case 42: input::MouseButton(150, 160, mouse_flag_left, true); break;
      case 43: input::MouseButton(150, 160, mouse_flag_left, false); break;
      case 45: input::KeyDown(VK_CONTROL); break;
      case 50: input::KeyUp(VK_CONTROL); break;
      case 52: input::Char('a'); break;
      case 53: input::Char('b'); break;
      case 90: input::MouseButton(1200, 700, mouse_flag_right, true); break;
      case 91: input::MouseMove(1150, 680); break;
      case 92: input::MouseMove(1100, 650); break;
      case 93: input::MouseButton(1100, 650, mouse_flag_right, false); break;
      case 80: {  // the ticker's count of the key mode has run down
        CriticalSectionGuard guard(g_frameModeLock);
        g_frameModeCountdown = 0;
        break;
      }
      case 140: g_peerCount = 1; break;
      case 150: PostMainThreadTask([] { ToggleStatusFilter(1); }); break;
      case 160: g_caretBlink.Flip(); break;
      case 170: g_caretBlink.Flip(); break;
      default: break;
    }
  };
  constexpr int kFrames = 200;
  // Both runs start from a workspace made the same way, at the same time.
  const Run always = RunSession(true, kFrames, script);
  TearDown();
  SetUp();
  const Run onDemand = RunSession(false, kFrames, script);

  ASSERT_EQ(always.shown.size(), static_cast<size_t>(kFrames));
  ASSERT_EQ(onDemand.shown.size(), static_cast<size_t>(kFrames));
  for (int f = 0; f < kFrames; ++f) ASSERT_EQ(onDemand.shown[f], always.shown[f]) << "frame " << f;
  EXPECT_EQ(Count(always.composed, 0, kFrames), kFrames);
  // The first frame, then nothing until the pointer comes.
  EXPECT_TRUE(onDemand.composed[0]);
  EXPECT_EQ(Count(onDemand.composed, 2, 40), 0);
  EXPECT_EQ(Count(onDemand.composed, 180, kFrames), 0);
  // The peer's arrival is shown in its frame; a task posted before frame
  // 150 runs at its start, and the frame shows it.
  EXPECT_TRUE(onDemand.composed[140]);
  EXPECT_TRUE(onDemand.composed[150]);
  EXPECT_LT(Count(onDemand.composed, 0, kFrames), kFrames / 2);
}

// Motion that runs by itself keeps frames coming until it ends; an
// animation step asks for the next frame.
TEST_F(FrameRedrawTest, MovementKeepsComposingUntilItEnds) {
  const Run run = RunSession(false, 60, [](int f) {
    if (f == 5) SetAnimationMode(ANIM_PANNING);
    if (f == 20) ClearAnimationMode();
    if (f == 50) RequestRedraw();
  });
  EXPECT_EQ(Count(run.composed, 5, 21), 16);  // and the frame after it
  EXPECT_EQ(Count(run.composed, 22, 50), 0);
  EXPECT_TRUE(run.composed[50]);
  EXPECT_FALSE(run.composed[51]);
}

// At rest the frames skip their input and hover steps too; input wakes
// them, and a held button keeps them running (a held press acts every
// frame) although nothing new is composed.
TEST_F(FrameRedrawTest, RestingFramesSkipTheirStepsUntilInputComes) {
  const Run run = RunSession(false, 120, [](int f) {
    if (f == 40) input::MouseButton(600, 600, mouse_flag_left, true);
    if (f == 90) input::MouseButton(600, 600, mouse_flag_left, false);
  });
  EXPECT_EQ(Count(run.stepped, 2, 40), 0);
  EXPECT_EQ(Count(run.stepped, 40, 90), 50);
  EXPECT_EQ(Count(run.composed, 75, 90), 0);  // held, settled: steps without frames
  EXPECT_EQ(Count(run.stepped, 90, 110), 20);  // the release and its settling time
}

class StartWindowRestTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetStartWindowExit([] {});
  }
  void TearDown() override {
    StopTickerThread();  // the start window started it
    SetStartWindowExit(nullptr);
    ShellTest::TearDown();
  }
};

// The start page composes its first frames, rests while nothing happens,
// and shows a hovered button in the frame after the pointer arrives.
TEST_F(StartWindowRestTest, RestsUntilThePointerMoves) {
  std::atomic<bool> done{false};
  std::vector<uint32_t> hovered;
  uint32_t composedAtRest = 0, restFrames = 0;
  std::thread user([&] {
    auto shownAtLeast = [](uint32_t n) {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // a loaded machine
      while (headless_window::Get().framesShown < n && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const headless_window::State start = headless_window::Get();
    // More than a second of frames at 240 a second: the first ones settle.
    shownAtLeast(start.framesShown + 300);
    const headless_window::State settled = headless_window::Get();
    shownAtLeast(settled.framesShown + 60);
    const headless_window::State rested = headless_window::Get();
    composedAtRest = rested.framesComposed - settled.framesComposed;
    restFrames = rested.framesShown - settled.framesShown;
    input::MouseMove(560, 106);  // over New
    shownAtLeast(rested.framesShown + 3);
    hovered = headless_window::LastFrame();
    headless_window::CloseByUser();
    done = true;
  });
  RunStartWindow();
  user.join();
  ASSERT_TRUE(done);
  EXPECT_GE(restFrames, 60u);
  EXPECT_EQ(composedAtRest, 0u);
  // What the window shows is the page as it stands, hovered New and all.
  ASSERT_NE(g_startPage, nullptr);
  EXPECT_EQ(g_startPage->newState, ButtonState::kHover);
  PIMAGE fresh = newimage(StartPage::kWidth, StartPage::kHeight);
  setbkmode(TRANSPARENT, fresh);
  g_startPage->DrawStartPage(fresh);
  const std::vector<uint32_t> expected(fresh->pixels(),
                                       fresh->pixels() + StartPage::kWidth * StartPage::kHeight);
  delimage(fresh);
  EXPECT_TRUE(hovered == expected);
}

}  // namespace
