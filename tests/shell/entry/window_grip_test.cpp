// The window's grip through the real entry and main loop: every step of the
// drag gives the same window a new size, the held button and the queued
// input survive each step, and the release ends the drag wherever it is.
#include <vector>

#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "program_fixture.h"
#include "shell/input/input_routing.h"

namespace {

struct GripSeen {
  WindowHandle firstWindow = 0;
  int gripX = 0, gripY = 0;
  std::vector<WindowHandle> windows;
  std::vector<bool> held;
  std::vector<int> widths, heights;  // of the headless window at each step
};

TEST_F(ProgramTest, TheWindowGripResizesTheSameWindowUntilTheRelease) {
  static GripSeen seen;
  seen = GripSeen{};
  // One pointer event a frame, as a hand drags: to the grip, the press,
  // three steps out past the window's old corner, the release out there.
  static const int kSteps[][2] = {{40, 30}, {90, 70}, {160, 120}};
  int result = RunProgram([this] {
    NewWorkspaceFromStartPage("拉伸");
    ASSERT_TRUE(WaitForMainWindow());
    AddStep([] {
      seen.firstWindow = getHWnd();
      seen.gripX = g_window.width - 6;
      seen.gripY = g_window.height - 6;
      EXPECT_GT(seen.gripX, g_resizeGrip.x);
      input::MouseMove(seen.gripX, seen.gripY);
      return true;
    });
    AddStep([] {
      input::MouseButton(seen.gripX, seen.gripY, mouse_flag_left, true);
      return true;
    });
    for (const auto& step : kSteps) {
      AddStep([step] {
        input::MouseMove(seen.gripX + step[0], seen.gripY + step[1]);
        return true;
      });
      // The frame after the step's new window generation.
      AddStep([] {
        if (g_mainView->input.dragRegion != kDragGrip) return false;
        seen.windows.push_back(getHWnd());
        seen.held.push_back(input::AnyButtonHeld());
        const headless_window::State w = headless_window::Get();
        seen.widths.push_back(w.width);
        seen.heights.push_back(w.height);
        return true;
      });
    }
    AddStep([] {
      input::MouseButton(seen.gripX + 160, seen.gripY + 120, mouse_flag_left, false);
      return true;
    });
    AddStep([] {
      return g_mainView->input.dragRegion == kDragNone && g_mainView->mouseState == MouseState::LEFT_RELEASED;
    });
    // With no button held the pointer's moves resize nothing.
    AddStep([] {
      input::MouseMove(seen.gripX + 300, seen.gripY + 100);
      return true;
    });
    AddStep([] { return true; });
    AddStep([this] {
      EXPECT_EQ(getHWnd(), seen.firstWindow);
      EXPECT_EQ(g_window.width, 1600 + 160);
      EXPECT_EQ(g_window.height, 900 + 120);
      EXPECT_EQ(headless_window::Get().width, 1600 + 160);
      EXPECT_EQ(headless_window::Get().height, 900 + 120);
      EXPECT_EQ(g_mainView->input.leftDown, 0);
      EXPECT_FALSE(input::AnyButtonHeld());
      SaveFrame("window_grip_resized.png");
      return true;
    });
    ASSERT_TRUE(WaitUntil(StepsDone));
    headless_window::CloseByUser();
  });
  EXPECT_EQ(result, 0);
  ASSERT_EQ(seen.windows.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen.windows[i], seen.firstWindow);
    EXPECT_TRUE(seen.held[i]);
    EXPECT_EQ(seen.widths[i], 1600 + kSteps[i][0]);
    EXPECT_EQ(seen.heights[i], 900 + kSteps[i][1]);
  }
  ReopenWorkspaceHeader();
  EXPECT_EQ(g_workspaceHeader.windowWidth, 1600 + 160);
  EXPECT_EQ(g_workspaceHeader.windowHeight, 900 + 120);
}

}  // namespace
