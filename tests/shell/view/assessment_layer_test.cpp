// The assessment windows in the main view: made with it, drawn in the
// panel layer from back to front, laid out again on a skin change, freed
// at its teardown.
#include "analysis/assessment_window.h"
#include "main_view_fixture.h"
#include "shell/view/skin.h"

namespace {

TEST_F(MainViewTest, AssessmentWindowsAreDrawnInThePanelLayer) {
  ASSERT_NE(g_caseAssessment, nullptr);
  ASSERT_NE(g_problemAssessment, nullptr);
  ClosePanel(BOARD_MANAGER);  // the case window is placed where it stands
  const int a = AddCase("评估根", 200, 200);
  const int b = AddCase("关联", 500, 200);
  CaseRecord* root = GetCaseRecord(NodeRef{0, 0, 0, a});
  root->importance = 3;
  root->linkCount = 1;
  root->links.targets[0] = NodeRef{0, 0, 0, b};
  OpenCaseAssessmentFromCommand(g_mainView->input, NodeRef{0, 0, 0, a});
  OpenProblemAssessmentFromCommand(g_mainView->input, 2, 0);
  ASSERT_EQ(g_caseAssessment->report.nodeCount, 2);
  EXPECT_EQ(g_problemAssessment->report.nodeCount, 2);
  g_caseAssessment->ClampPosition(100, 150);
  g_problemAssessment->ClampPosition(400, 300);
  EXPECT_EQ(Compose(), 0);
  // The problem window was opened last and stands in front where they overlap.
  EXPECT_EQ(Pixel(400 + 500, 300 + 300), 0xFFFCFCFCu);  // its page background (WHITE)
  EXPECT_EQ(Pixel(100 + 1, 150 + 1 + 40), 0xFFEAECEDu);  // the case window's header
  SaveFrame("assessment_layer.png");

  // A skin change rebuilds their images: the header follows STARS.
  SetSkin(SKIN_STARS);
  g_mainView->RebuildLayout(SKIN_STARS, kWidth);
  EXPECT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(100 + 1, 150 + 1 + 40), 0xFF172931u);

  // Closed windows are not drawn.
  g_problemAssessment->Close(g_mainView->input);
  g_caseAssessment->Close(g_mainView->input);
  EXPECT_LT(FindOpenPanel(CASE_ASSESSMENT), 0);
  EXPECT_EQ(Compose(), 0);
  EXPECT_NE(Pixel(100 + 1, 150 + 1 + 40), 0xFF172931u);
}

}  // namespace
