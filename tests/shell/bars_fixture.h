// The main view built with the bars installed, on a headless 1600 x 900
// window, with helpers that drive the real frame loop with injected input.
#pragma once

#include <string>
#include <vector>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_hooks.h"
#include "board/state/input_state.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "platform/input.h"
#include "shell/bars/bar_panels.h"
#include "shell/bars/case_action_bar.h"
#include "shell/bars/left_bar.h"
#include "shell/bars/tool_bar.h"
#include "shell/input/input_routing.h"
#include "shell/view/problem_labels.h"

class BarsTest : public MainViewTest, public FrameSteps {
 protected:
  // What the stand-in calls of a test recorded, emptied before each test.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }

  void SetUp() override {
    Log().clear();
    MainViewTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
    Input().leftReleased = 0;
    Input().leftDown = 0;
  }
  void TearDown() override {
    MainViewTest::TearDown();
    input::Reset();
  }

  // A click as the hover handlers see it: a press at the point, then the
  // release flag for one call of handler(input, x, y).
  template <class F>
  static void Click(F&& handler, int x, int y) {
    Input().pressX = x;
    Input().pressY = y;
    Input().leftReleased = 1;
    handler(Input(), x, y);
    Input().leftReleased = 0;
  }

  // Composes a frame and writes it beside the test program.
  void Shot(const char* name) {
    Compose();
    SaveFrame(name);
  }

  // Every pixel of the frame last composed, to compare a later frame with.
  static std::vector<color_t> FramePixels() {
    std::vector<color_t> pixels;
    for (int y = 0; y < getheight(g_frameImage); ++y)
      for (int x = 0; x < getwidth(g_frameImage); ++x) pixels.push_back(Pixel(x, y));
    return pixels;
  }
  // The pixels of the frame last composed that differ from `before`, inside
  // the rectangle [left, right) x [top, bottom) and outside it.
  struct Changed {
    int inside = 0, outside = 0;
  };
  static Changed ChangedSince(const std::vector<color_t>& before, int left, int top, int right, int bottom) {
    Changed changed;
    const int width = getwidth(g_frameImage);
    for (int y = 0; y < getheight(g_frameImage); ++y)
      for (int x = 0; x < width; ++x) {
        if (Pixel(x, y) == before[static_cast<size_t>(y) * width + x]) continue;
        (x >= left && x < right && y >= top && y < bottom ? changed.inside : changed.outside)++;
      }
    return changed;
  }
};
