// The blocking start window, scripted from a second thread the way a user
// would act on it, and a picture of the page for people to look at.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/codec.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/workspace_lock.h"
#include "shell/bars/ticker.h"
#include "shell_fixture.h"
#include "shot_path.h"

namespace {

class StartWindowTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetStartWindowExit([this] { ++exits_; });
  }
  void TearDown() override {
    StopTickerThread();  // the start window started it
    SetStartWindowExit(nullptr);
    ShellTest::TearDown();
  }

  // Runs the start window while `script` acts on it from another thread,
  // once the window shows its first frame. A script that gets stuck is
  // ended by closing the window after ten seconds.
  int RunWith(std::function<void()> script) {
    const uint32_t shown = headless_window::Get().framesShown;
    std::atomic<bool> done{false};
    std::thread user([&] {
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // a loaded machine
      while (headless_window::Get().framesShown <= shown + 1 &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      script();
      while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!done) headless_window::CloseByUser();
    });
    int result = RunStartWindow();
    done = true;
    user.join();
    return result;
  }

  static void ClickAt(int x, int y) {
    input::MouseMove(x, y);
    input::MouseButton(x, y, mouse_flag_left, true);
    input::MouseButton(x, y, mouse_flag_left, false);
  }

  int exits_ = 0;
};

TEST_F(StartWindowTest, NewWorkspaceFromClickToLoadedEndsTheWindow) {
  file_dialog_memory::PushAnswer(dir_ + "/workspace/首个白板");
  int result = RunWith([] { ClickAt(560, 106); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(exits_, 0);
  EXPECT_TRUE(g_startLoad.finished);
  EXPECT_EQ(g_newWorkspace.load(), 1);
  EXPECT_TRUE(PathExists(dir_ + "/workspace/首个白板.tqs"));

  // The window: 1100 x 690, centred on the 1920 x 1080 screen, captioned
  // with the workspace's name; still open for main to take over.
  headless_window::State window = headless_window::Get();
  EXPECT_TRUE(window.open);
  EXPECT_EQ(window.width, 1100);
  EXPECT_EQ(window.height, 690);
  EXPECT_EQ(window.x, 410);
  EXPECT_EQ(window.y, 195);
  EXPECT_EQ(window.caption, "首个白板");
  ASSERT_NE(StartWindowImage(), nullptr);
  EXPECT_EQ(headless_window::LastFrame().size(), 1100u * 690u);
}

TEST_F(StartWindowTest, ClosingBeforeAnyLoadEndsTheRun) {
  // Closed by the desktop, then by the page's own close button.
  EXPECT_EQ(RunWith([] { headless_window::CloseByUser(); }), -1);
  EXPECT_EQ(exits_, 1);
  EXPECT_EQ(headless_window::Get().caption, "起始页 - Tessaly");

  EXPECT_EQ(RunWith([] { ClickAt(1075, 15); }), -1);
  EXPECT_EQ(exits_, 2);
  EXPECT_FALSE(g_startLoad.finished);
}

TEST_F(StartWindowTest, ScreenshotOfThePage) {
  MakeRecentWorkspace("项目计划");
  MakeRecentWorkspace("周报.2026");
  MakeRecentWorkspace("会议记录");
  WorkspaceLock other;
  ASSERT_TRUE(other.Acquire(dir_ + "/workspace/周报.2026"));
  RefreshRecentFlags();

  Page().nick.OpenNickPrompt(0);
  Type("小王");
  Frame();
  EXPECT_EQ(savepng(frame_.get(), ShotPath("start_page.png").c_str()), 0);

  const IMAGE* f = frame_.get();
  EXPECT_EQ(getpixel(0, 0, f), 0xFFCDCDCDu);       // the border
  EXPECT_EQ(getpixel(20, 660, f), 0xFFEAECEDu);    // the left pane
  EXPECT_EQ(getpixel(1050, 660, f), 0xFFFFFFFFu);  // the right pane
  EXPECT_EQ(getpixel(200, 600, f), 0xFFEAECEDu);   // the list below its rows
  EXPECT_EQ(getpixel(401, 600, f), 0xFFE2E4E6u);   // the scroll track
  int dark = 0;  // the typed name
  for (int y = 385; y < 402; ++y)
    for (int x = 405; x < 440; ++x)
      if ((getpixel(x, y, f) & 0xFFFFFF) < 0x404040) ++dark;
  EXPECT_GT(dark, 0);
}

}  // namespace
