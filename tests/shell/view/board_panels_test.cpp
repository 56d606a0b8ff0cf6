// The board panels in the main view, driven through the headless input
// queues and the real frame loop; what they change is found again after
// the workspace is read back from its files.
#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "board/state/skin_table.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "platform/text.h"
#include "shell/input/input_routing.h"
#include "shell/view/board_panels.h"
#include "shell/view/main_view.h"
#include "shell/view/problem_labels.h"
#include "shell/view/skin.h"
#include "shot_path.h"

namespace {

class BoardPanelsTest : public MainViewTest, public FrameSteps {
 protected:
  void PrepareHeader() override {
    AddCase("甲", 100, 100);
    AddCase("乙", 400, 200, 0);
    ASSERT_EQ(CreateProblem("第二个问题"), 1);
    ASSERT_EQ(CreateSentry("第二个岗哨", GetSentryRecord(0)->date), 1);
    g_workspaceHeader.boardManagerShown = 1;
    g_workspaceHeader.rightBarShown = 1;
  }
  void SetUp() override {
    MainViewTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
  }
  void TearDown() override {
    input::Reset();
    MainViewTest::TearDown();
  }
  static void Click(int x, int y) {
    input::MouseMove(x, y);
    Frames();
    input::MouseButton(x, y, mouse_flag_left, true);
    Frames();
    input::MouseButton(x, y, mouse_flag_left, false);
    Frames(2);
  }
};

TEST_F(BoardPanelsTest, ProblemSentryAndFloatChosenByMouseAreFoundAfterReading) {
  ASSERT_NE(g_rightBar, nullptr);
  ASSERT_GE(FindOpenPanel(RIGHT_BAR), 0);
  ASSERT_GE(FindOpenPanel(BOARD_MANAGER), 0);
  CRightBar& bar = *g_rightBar;
  Click(bar.x + 40, bar.listTop() + 64 + 15);
  EXPECT_EQ(bar.selectedProblem, 1);
  Click(bar.x + 205, bar.elementPanelTop() + 46);
  EXPECT_EQ(GetProblemRecord(1)->floating, 1);
  Click(bar.captionX[1] + 10, bar.y + 30);
  ASSERT_EQ(bar.tab, TAB_SENTRIES);
  Click(bar.x + 40, bar.listTop() + 64 + 15);
  EXPECT_EQ(bar.activeSentry, 1);
  Frames();
  SaveFrame("board_panels.png");

  // Read back what the files hold.
  ASSERT_NO_FATAL_FAILURE(ReopenWorkspace());
  EXPECT_EQ(+g_workspaceHeader.selectedProblem, 1);
  ASSERT_NE(GetProblemRecord(1), nullptr);
  EXPECT_EQ(GetProblemRecord(1)->floating, 1);
  EXPECT_EQ(+GetProblemRecord(1)->labelX, 500);
  ASSERT_NE(g_rightBar, nullptr);
  EXPECT_EQ(g_rightBar->selectedProblem, 1);
  // The floated problem's label is back where it was left.
  EXPECT_EQ(g_problemLabelOrder.count, 2);
  EXPECT_EQ(g_problemLabels[1].visible, 1);
  EXPECT_EQ(g_problemLabels[1].x, 500);
  EXPECT_EQ(g_problemLabels[0].visible, 0);
}

// Ctrl+F shows the search panel in front with the focus, its own flag and
// the header's set; a second Ctrl+F hides it again.
TEST_F(BoardPanelsTest, CtrlFShowsAndHidesTheSearchPanel) {
  ASSERT_NE(g_searchPanel, nullptr);
  ASSERT_EQ(PanelIsOpen(SEARCH), 0);
  input::Char(6);
  Frames();
  EXPECT_EQ(g_openPanels.ids[0], SEARCH);
  EXPECT_EQ(Input().focusRegion, SEARCH);
  EXPECT_EQ(g_searchPanel->visible, 1);
  EXPECT_EQ(g_workspaceHeader.searchShown, 1);
  input::Char(6);
  Frames();
  EXPECT_LT(FindOpenPanel(SEARCH), 0);
  EXPECT_EQ(g_searchPanel->visible, 0);
  EXPECT_EQ(g_workspaceHeader.searchShown, 0);
}

TEST_F(BoardPanelsTest, ScreenshotOfEveryPanelInTheStarsSkin) {
  ASSERT_NE(g_searchPanel, nullptr);
  ASSERT_NE(g_timelinePanel, nullptr);
  SetSkin(SKIN_STARS);
  OpenPanel(SEARCH);
  for (unsigned char ch : std::string("甲")) g_searchPanel->OnKey(g_mainView->input, static_cast<KeyCode>(ch));
  g_searchPanel->OnKey(g_mainView->input, kKeyEnter);
  OpenPanel(TIMELINE);
  g_timelinePanel->SelectCase(0, 0, 0, 0);
  // The pointer on the second problem shows its row buttons.
  input::MouseMove(g_rightBar->x + 40, g_rightBar->listTop() + 64 + 15);
  Frames(2);
  SaveFrame("board_panels_stars.png");
  // Each panel is laid in the skin's dark panel colour, not the light one.
  const color_t dark = PanelSkinOf(SKIN_STARS).panel;
  EXPECT_EQ(getpixel(g_boardManager->x + 100, g_boardManager->listTop() + 300, g_frameImage), dark);
  EXPECT_EQ(getpixel(g_rightBar->x + 100, g_rightBar->elementPanelTop() + 200, g_frameImage), dark);
}

// A click in the query field puts the caret under the pointer (the first
// click also selects all, the next one clears that); choosing another scope
// searches again, and every board without a hit keeps the earlier results.
TEST_F(BoardPanelsTest, SearchFieldClicksAndScopeChoices) {
  CSearchPanel& panel = *g_searchPanel;
  input::Char(6);
  Frames();
  ASSERT_EQ(Input().focusRegion, SEARCH);
  panel.SetQuery("ab甲");
  const int textX = panel.x + 16, textY = panel.y + 48;
  Click(textX + 7 * 1 + 3, textY);
  EXPECT_EQ(panel.query.caret(), 1);
  EXPECT_EQ(panel.query.selection(), FieldSelection::ALL);
  Click(textX + 7 * 3 + 3, textY);  // on the second byte of 甲
  EXPECT_EQ(panel.query.caret(), 2);
  EXPECT_FALSE(panel.query.Selected());
  input::Char('c');
  Frames();
  EXPECT_EQ(panel.query.Text(), "abc甲");
  Click(panel.x + 9, textY);
  EXPECT_EQ(panel.query.caret(), 0);

  panel.SetQuery("甲");
  ASSERT_TRUE(panel.hits.empty());
  auto chooseScope = [&](int option) {
    Click(panel.layout.scope.x + 40, panel.layout.scope.y + 13);
    ASSERT_EQ(panel.scopeOpen, 1);
    Click(panel.layout.scopeList.x + 40, panel.layout.scopeList.y + 26 * option + 13);
    EXPECT_EQ(panel.scope, option);
  };
  chooseScope(1);
  ASSERT_EQ(panel.hits.size(), 1u);
  EXPECT_EQ(panel.countText, "1 个结果");
  SaveFrame("search_scope.png");
  panel.SetQuery("无此");
  input::Char(13);
  Frames();
  EXPECT_EQ(panel.hits.size(), 1u);
  EXPECT_EQ(panel.countText, "1 个结果");
  chooseScope(0);
  EXPECT_TRUE(panel.hits.empty());
  EXPECT_EQ(panel.countText, "0 个结果");
}

// In the smallest window the program allows, a search panel left low and
// far right in a large one opens whole inside the window with Ctrl+F, and
// stays inside when its strip is dragged past the window's corner.
TEST_F(BoardPanelsTest, SearchPanelOpensAndStaysInsideTheSmallestWindow) {
  CSearchPanel& panel = *g_searchPanel;
  panel.MoveTo(1300, 560);
  ASSERT_EQ(panel.x, 1300);
  g_window.width = kMinWindowWidth;
  g_window.height = kMinWindowHeight;
  ResizeMainView(kMinWindowWidth, kMinWindowHeight);
  const color_t panelColour = PanelSkinOf(CurrentSkin()).panel;
  auto expectWhollyInside = [&](const char* shot) {
    EXPECT_GE(panel.x, 0);
    EXPECT_GE(panel.y, 131);
    EXPECT_LE(panel.x + kSearchWidth, kMinWindowWidth);
    EXPECT_LE(panel.y + panel.height, kMinWindowHeight);
    Compose();
    SaveFrame(shot);
    // The far corner of its list, and its close button, are on screen.
    EXPECT_EQ(Pixel(panel.x + kSearchWidth - 40, panel.y + panel.height - 35), panelColour);
    const Rect& close = panel.layout.close;
    EXPECT_LT(close.right(), kMinWindowWidth);
    EXPECT_NE(Pixel(close.x + close.w / 2, close.y + close.h / 2), Pixel(close.x - 40, close.y + close.h / 2));
  };
  input::MouseMove(450, 400);
  Frames();
  input::Char(6);
  Frames();
  ASSERT_EQ(g_openPanels.ids[0], SEARCH);
  expectWhollyInside("search_900x600_opened.png");
  // The strip dragged past the lower right corner of the window.
  MoveTo(panel.x + 100, panel.y + 10);
  Press(panel.x + 100, panel.y + 10);
  MoveTo(kMinWindowWidth - 5, kMinWindowHeight - 5);
  MoveTo(kMinWindowWidth + 300, kMinWindowHeight + 200);
  Release(kMinWindowWidth + 300, kMinWindowHeight + 200);
  EXPECT_EQ(Input().dragRegion, kDragNone);
  expectWhollyInside("search_900x600_dragged.png");
  // And the close button takes a click there.
  Click(panel.layout.close.x + 11, panel.layout.close.y + 10);
  EXPECT_LT(FindOpenPanel(SEARCH), 0);
  g_window.width = kWidth;
  g_window.height = kHeight;
  ResizeMainView(kWidth, kHeight);
}

// A relayout makes the caption of the right bar's selected element in the
// skin's panel colour with its grey outline, and the bar keeps its three
// row highlights in the skin's highlight colours; without a selected
// element no caption is made.
TEST_F(BoardPanelsTest, RightBarCaptionAndHighlightsFollowTheSkin) {
  CRightBar& bar = *g_rightBar;
  ASSERT_EQ(bar.selectedProblem, 0);
  const int elementRowY = bar.elementPanelTop() - 5 + 30 * 1 + 15;
  for (int skin : {SKIN_STARS, SKIN_WHITE}) {
    SCOPED_TRACE(skin);
    MoveTo(bar.x + 60, elementRowY);
    Frames();
    ASSERT_EQ(bar.hoverElement, 1);
    SetSkin(skin);
    const PanelSkinColours& c = PanelSkinOf(skin);
    const IMAGE* caption = RightBarElementCaption();
    ASSERT_NE(caption, nullptr);
    IMAGE measure(1, 1);
    setfont(18, 0, "微软雅黑", &measure);
    const ProblemRecord* p = GetProblemRecord(0);
    const std::string text = std::string(FieldText(p->name, sizeof p->name)) + "：" +
                             std::string(FieldText(p->elements[1].name, sizeof p->elements[1].name));
    EXPECT_EQ(caption->width(), textwidth(text, &measure) + 40);
    EXPECT_EQ(caption->height(), 30);
    EXPECT_EQ(caption->row(0)[0], 0xff797876u);
    EXPECT_EQ(caption->row(29)[caption->width() - 1], 0xff797876u);
    EXPECT_EQ(caption->row(15)[5], c.panel);
    int written = 0;
    for (int y = 1; y < 29; ++y)
      for (int x = 20; x < caption->width() - 20; ++x) written += caption->row(y)[x] != c.panel;
    EXPECT_GT(written, 50) << "the caption's text";
    savepng(caption, ShotPath("right_bar_caption_skin" + std::to_string(skin) + ".png").c_str());
    for (int i = 0; i < 3; ++i) {
      const IMAGE* highlight = RightBarHighlight(i);
      ASSERT_NE(highlight, nullptr);
      EXPECT_EQ(highlight->width(), 206);
      EXPECT_EQ(highlight->height(), 30);
      EXPECT_EQ(highlight->row(29)[205], c.highlight[i]);
    }
  }
  // The pointer away from the elements: a new window size makes no caption.
  MoveTo(600, 600);
  Frames();
  ASSERT_EQ(bar.hoverElement, -1);
  g_mainView->Resize(kWidth, kHeight);
  EXPECT_EQ(RightBarElementCaption(), nullptr);
}

// Every drag of the timeline strip scrolls it, however far the pointer
// leaves the strip, and never pans the board beneath; its release clears
// the strip's drag flags, so the next drag starts as the first did.
TEST_F(BoardPanelsTest, EveryDragOfTheTimelineScrollsItAndItsReleaseEndsIt) {
  ASSERT_NE(g_timelinePanel, nullptr);
  ASSERT_GE(FindOpenPanel(TIMELINE), 0);
  const CTimelinePanel& strip = *g_timelinePanel;
  const int x = strip.x0 + strip.width / 2, y = strip.y0 + strip.height - 12;
  const int32_t originX = g_boardView.originX, originY = g_boardView.originY;
  for (int drag = 1; drag <= 2; ++drag) {
    SCOPED_TRACE(drag);
    const int32_t scroll = strip.scroll;
    MoveTo(x, y);
    Press(x, y);
    MoveTo(x + 20, y);
    MoveTo(x + 40, y - 300);  // well above the strip, over the board
    MoveTo(x + 60, y - 300);
    Release(x + 60, y - 300);
    Frames();
    EXPECT_EQ(strip.scroll, scroll + 60);
    EXPECT_EQ(g_boardView.originX, originX);
    EXPECT_EQ(g_boardView.originY, originY);
    EXPECT_EQ(strip.dragState, 0);
    EXPECT_EQ(strip.dragActive, 0);
  }
}

// A skin change or a new window size lays the panels out again; the
// timeline keeps its scroll, so the selected entry stays where it was.
TEST_F(BoardPanelsTest, TheTimelineKeepsItsSelectedEntryThroughARelayout) {
  ASSERT_NE(g_timelinePanel, nullptr);
  for (int slot = 0; slot < 2; ++slot) ASSERT_EQ(BindNewCaseToTimeline(NodeRef{kNodeCase, 0, 0, slot}), kTimelineOk);
  g_timelinePanel->Refresh();
  g_timelinePanel->SelectCase(0, 0, 0, 1);
  ASSERT_GE(g_timelinePanel->selectedEntry, 0);
  const int32_t scroll = g_timelinePanel->scroll;
  ASSERT_GT(scroll, 0);
  Frames();
  SetSkin(SKIN_STARS);
  Frames();
  EXPECT_EQ(g_timelinePanel->scroll, scroll);
  SaveFrame("timeline_relayout_stars.png");
  SetSkin(SKIN_WHITE);
  g_window.width = kWidth - 200;  // as the window's resize sets it
  g_mainView->Resize(kWidth - 200, kHeight);
  Frames();
  EXPECT_EQ(g_timelinePanel->scroll, scroll);
  EXPECT_EQ(g_timelinePanel->width, kWidth - 200);
  SaveFrame("timeline_relayout_white.png");
  g_window.width = kWidth;
  g_mainView->Resize(kWidth, kHeight);
}

}  // namespace
