// Assessment windows over a small grid: skin images registered, both
// windows made as the main view makes them, freed afterwards; the input
// state the handlers are given is the test's own.
#pragma once

#include "analysis/assessment_window.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_hooks.h"
#include "board/state/input_state.h"
#include "board/state/skin_table.h"
#include "board/state/view_state.h"
#include "grid_cases.h"
#include "res/skin_images.h"
#include "storage/workspace_header.h"

namespace analysistest {

class WindowTest : public GridCases {
 protected:
  void SetUp() override {
    GridCases::SetUp();
    static bool registered = false;
    if (!registered) RegisterSkinImages();
    registered = true;
    g_window.width = 1280;
    g_window.height = 800;
    UseSkin(3);
    ResetPanelStack(input_);
    CreateAssessmentWindows();
  }
  static void UseSkin(int skin) {
    g_workspaceHeader.skin = static_cast<uint8_t>(skin);
    LoadSkinImages();
    LoadCardIcons();
  }
  CAssessmentWindow& CaseWindow() { return *g_caseAssessment; }
  CAssessmentWindow& ProblemWindow() { return *g_problemAssessment; }
  InputState input_;
};

}  // namespace analysistest
