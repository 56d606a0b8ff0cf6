// The program through its real entry: start page, main window, frames,
// quit and what the quit leaves on disk.
#include "platform/draw.h"
#include "program_fixture.h"

namespace {

TEST_F(ProgramTest, NewWorkspaceOpensTheMainWindowAtTheHeaderSize) {
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("首个");
    ASSERT_TRUE(WaitUntil([] { return headless_window::Get().width == 1600; }));
    AddStep([] { return true; });  // one frame composed after the first step
    AddStep([this] {
      EXPECT_NE(g_mainView, nullptr);
      EXPECT_EQ(g_windowWidth, 1600);
      EXPECT_EQ(g_windowHeight, 900);
      EXPECT_EQ(getwidth(g_frameImage), 1600);
      EXPECT_EQ(getheight(g_frameImage), 901);
      // WHITE: the frame border, the origin axis of "global coordinates".
      EXPECT_EQ(getpixel(1599, 500, g_frameImage), 0xFFD0D1D2u);
      EXPECT_EQ(getpixel(800, 65, g_frameImage), 0xFFBCBDBEu);
      EXPECT_EQ(getpixel(800, 500, g_frameImage), 0xFFFFFFFFu);
      SaveFrame("main_window_white.png");
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Exits(), 0);
  EXPECT_EQ(g_mainView, nullptr);

  // Opened centred in the 1920 x 1040 work area at the saved 1600 x 900.
  headless_window::State window = headless_window::Get();
  EXPECT_EQ(window.x, 160);
  EXPECT_EQ(window.y, 70);
  EXPECT_FALSE(window.open);
  EXPECT_EQ(g_appState.load(), QUIT);

  // The exit marks and frame 0's board went into the saved header.
  CloseWorkspaceHeader();
  g_workspaceHeader = {};
  ASSERT_EQ(OpenWorkspaceHeader(), 0);
  EXPECT_EQ(g_workspaceHeader.exitMark32, 4);
  EXPECT_EQ(g_workspaceHeader.exitMark36, 1);
  EXPECT_EQ(g_workspaceHeader.exitBoard, 0);
  EXPECT_EQ(g_workspaceHeader.windowWidth, 1600);
}

}  // namespace
