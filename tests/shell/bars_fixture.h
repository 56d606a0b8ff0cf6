// The main view built with the bars installed, on a headless 1600 x 900
// window, with helpers that drive the real frame loop with injected input.
#pragma once

#include <string>
#include <vector>

#include "board/board_hooks.h"
#include "board/case_view.h"
#include "board/case_view_tables.h"
#include "board/input_state.h"
#include "board/panel_input.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "platform/input.h"
#include "shell/bar_calls.h"
#include "shell/bars.h"
#include "shell/case_action_bar.h"
#include "shell/input_calls.h"
#include "shell/left_bar.h"
#include "shell/problem_labels.h"
#include "shell/tool_bar.h"

class BarsTest : public MainViewTest, public FrameSteps {
 protected:
  // What the stand-in calls of a test recorded, emptied before each test.
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }

  void SetUp() override {
    Log().clear();
    g_inputCalls = {};
    g_barCalls = {};
    InstallBars();
    MainViewTest::SetUp();
    input::Reset();
    InstallInputRouting();
    g_leftReleased = 0;
    g_leftDown = 0;
  }
  void TearDown() override {
    MainViewTest::TearDown();
    ClearProblemLabels();
    g_inputCalls = {};
    g_barCalls = {};
    g_boardHooks = {};
    for (PanelInput& p : g_panelInput) p = {};
    g_updateAvailable = 0;
    input::Reset();
  }

  // A click as the hover handlers see it: the release flag for one call.
  template <class F>
  static void Click(F&& handler) {
    g_leftReleased = 1;
    handler();
    g_leftReleased = 0;
  }


  // Composes a frame and writes it beside the test program.
  void Shot(const char* name) {
    Compose();
    SaveFrame(name);
  }
};
