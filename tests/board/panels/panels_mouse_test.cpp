// The board manager, the right bar and the Ctrl preview driven by the
// pointer as the shell's routing drives them.
#include <gtest/gtest.h>

#include "board/cards/case_preview.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/skin_table.h"
#include "panels_fixture.h"
#include "shot_path.h"

namespace {

class PanelsMouse : public PanelsTest {
 public:
  void SetUp() override {
    PanelsTest::SetUp();
    g_window.width = 1600;
    g_window.height = 900;
    g_workspaceHeader.boardManagerShown = 1;
    g_workspaceHeader.rightBarShown = 1;
    // Shown as the left bar's set-up shows a workspace closed with them.
    OpenPanel(BOARD_MANAGER);
    OpenPanel(RIGHT_BAR);
  }
  void TearDown() override {
    ClosePanel(BOARD_MANAGER);
    ClosePanel(RIGHT_BAR);
    HideCasePreview(input_);
    g_boardManager = nullptr;
    g_rightBar = nullptr;
    g_navigator = nullptr;
    input_.ctrlHeld = 0;
    input_.leftReleased = 0;
    PanelsTest::TearDown();
  }
  // A click as the shell gives it: the release handler, then the hover
  // pass of that frame with the click flag.
  void ClickManager(CBoardManager& m, int32_t x, int32_t y) {
    m.OnMouse(input_, PointerFrame{x, y});
    input_.pressX = x;
    input_.pressY = y;
    m.OnClick(input_, y);
    m.OnMouse(input_, PointerFrame{x, y, false, true, x, y});
  }
  static void ClickBar(CRightBar& bar, int32_t x, int32_t y) {
    bar.OnMouse(PointerFrame{x, y});
    bar.OnMouse(PointerFrame{x, y, false, true, x, y});
  }
  static void Shot(PIMAGE frame, const std::string& name) {
    savepng(frame, ShotPath(name + ".png").c_str());
  }
};

TEST_F(PanelsMouse, CtrlClicksOpenTheCaseAndPreviewTabsWithoutLoading) {
  AddCase("甲", 0);
  AddCase("乙", 1);
  AddCase("丙", 1);
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  CBoardManager m;
  const int32_t rowX = m.x + 40;
  const int32_t board1Y = m.listTop() + 64 + 20;
  input_.ctrlHeld = 1;
  ClickManager(m, rowX, m.listTop() + 20);
  EXPECT_EQ(m.tab, TAB_CASES);
  EXPECT_EQ(m.itemCount, 1);
  m.tab = TAB_BOARDS;
  m.Layout();
  ClickManager(m, rowX, board1Y);
  EXPECT_EQ(m.tab, TAB_PREVIEW);
  EXPECT_EQ(m.previewBoard, 1);
  EXPECT_EQ(m.itemCount, 2);
  EXPECT_EQ(g_boardLoadProgress.load(), 100.0f) << "a preview loads nothing";
  // A release on a row whose press fell on another row or on the row's
  // preview button chooses nothing.
  m.tab = TAB_BOARDS;
  m.Layout();
  for (const Point press : {Point{rowX, m.listTop() + 20}, Point{m.x + 110, board1Y - 5}}) {
    m.OnMouse(input_, PointerFrame{rowX, board1Y});
    input_.pressX = press.x;
    input_.pressY = press.y;
    m.OnClick(input_, board1Y);
    EXPECT_EQ(m.tab, TAB_BOARDS);
  }

  // A plain click while a board loads switches nothing; a click on the
  // preview button runs its command and its release switches nothing.
  input_.ctrlHeld = 0;
  m.tab = TAB_BOARDS;
  m.Layout();
  SetBoardLoadProgress(50);
  ClickManager(m, rowX, board1Y);
  EXPECT_EQ(g_boardLoadProgress.load(), 50.0f);
  SetBoardLoadProgress(100);
  static int32_t previewed = -1;
  g_boardManagerHooks.previewCommand = [](int32_t board) { previewed = board; };
  ClickManager(m, m.x + 110, m.listTop() + 64 + 15);
  EXPECT_EQ(previewed, 1);
  EXPECT_EQ(g_boardLoadProgress.load(), 100.0f);
}

TEST_F(PanelsMouse, RightBarPicksProblemsAndSentries) {
  ASSERT_EQ(CreateProblem("第二个问题"), 1);
  ASSERT_EQ(CreateSentry("第二个岗哨", GetSentryRecord(0)->date), 1);
  GetSentryRecord(1)->daysBefore = 3;
  GetSentryRecord(1)->daysAfter = 1;
  const int a = AddCase("甲");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  ASSERT_EQ(ToggleSentryWatch(KeyOf(a), Ref(a), -1, 1), kRightBarAdded);
  CRightBar bar;
  g_rightBar = &bar;
  ASSERT_EQ(bar.selectedProblem, 0);

  // The assess button assesses a problem without selecting it.
  static int32_t assessed = -1;
  g_rightBarHooks.assessProblem = [](int problem) { assessed = problem; };
  const int32_t row1 = bar.listTop() + 64;
  ClickBar(bar, bar.x + 110, row1 + 15);
  EXPECT_EQ(assessed, 1);
  EXPECT_EQ(bar.selectedProblem, 0);
  // A release on the row whose press fell on its assess button or on the
  // row above selects nothing.
  for (const Point press : {Point{bar.x + 110, row1 + 15}, Point{bar.x + 40, bar.listTop() + 15}})
    bar.OnMouse(PointerFrame{bar.x + 40, row1 + 15, false, true, press.x, press.y});
  EXPECT_EQ(bar.selectedProblem, 0);
  ClickBar(bar, bar.x + 40, row1 + 15);
  EXPECT_EQ(bar.selectedProblem, 1);
  EXPECT_EQ(+g_workspaceHeader.selectedProblem, 1);
  g_rightBarHooks = RightBarHooks{};

  // A float toggle on a label never placed puts it at (500, 100).
  ProblemRecord* p = GetProblemRecord(1);
  p->labelX = p->labelY = kLabelNotPlaced;
  ClickBar(bar, bar.x + 205, bar.elementPanelTop() + 46);
  EXPECT_EQ(p->floating, 1);
  EXPECT_EQ(+p->labelX, 500);
  EXPECT_EQ(+p->labelY, 100);
  // The toggle's outline takes the click too.
  ClickBar(bar, bar.x + 203, bar.elementPanelTop() + 40);
  EXPECT_EQ(p->floating, 0);
  ClickBar(bar, bar.x + 205, bar.elementPanelTop() + 46);
  ASSERT_EQ(p->floating, 1);

  // The element markers stand beside the bar on the side the front card's
  // element lines arrive from.
  CCaseView* front = g_caseViews[g_caseViewOrder[0]];
  ASSERT_NE(front, nullptr);
  front->elementProblem = bar.selectedProblem;
  front->elementCount = 1;
  front->elements[0] = 2;
  const int32_t markerY = bar.elementPanelTop() + 30 * 2 + 8 + 7;
  for (int side : {0, 1}) {
    bar.elementLineSide = side;
    IMAGE frame(1600, 900);
    bar.Draw(&frame);
    EXPECT_EQ(getpixel(bar.x - 7 + 4, markerY, &frame) != 0xFF000000u, side == 1) << side;
  }
  front->elementCount = -1;

  // The sentries tab: a click on another sentry computes its window and
  // marks the watched card at once.
  ClickBar(bar, bar.captionX[1] + 10, bar.y + 30);
  ASSERT_EQ(bar.tab, TAB_SENTRIES);
  ClickBar(bar, bar.x + 40, bar.listTop() + 64 + 15);
  EXPECT_EQ(bar.activeSentry, 1);
  EXPECT_TRUE(g_sentryWindow.valid);
  EXPECT_EQ(g_sentryWindow.index, 1);
  EXPECT_EQ(g_caseViews[a]->watched, 1);
  EXPECT_EQ(bar.sentryMarkerX[1], 126);
  g_explorerSentryMarksStale = 0;
  ClickBar(bar, bar.x + 40, bar.listTop() + 64 + 15);
  EXPECT_EQ(g_explorerSentryMarksStale, 0) << "the active sentry again changes nothing";

  for (int skin : {2, 3}) {
    SetSkin(skin);
    // As the shell's skin change does.
    bar.CountAllProblemStatuses();
    bar.DrawAllSentryBars();
    for (int t : {TAB_PROBLEMS, TAB_SENTRIES}) {
      bar.tab = t;
      bar.hoverWatch = 0;
      IMAGE frame(1600, 900);
      bar.Draw(&frame);
      Shot(&frame, "right_bar_skin" + std::to_string(skin) + "_tab" + std::to_string(t));
      // Header band and list lie in the skin's panel colours.
      const PanelSkinColours& c = PanelSkinOf(skin);
      EXPECT_EQ(getpixel(bar.x + 100, bar.y + 10, &frame), c.header);
      EXPECT_EQ(getpixel(bar.x + 100, bar.elementPanelTop() + 250, &frame), c.panel);
    }
  }
  // The pointer on a problem row shows its assess and assistant buttons.
  bar.tab = TAB_PROBLEMS;
  bar.OnMouse(PointerFrame{bar.x + 40, row1 + 15});
  ASSERT_EQ(bar.hoverProblem, 1);
  IMAGE plain(1600, 900), hovered(1600, 900);
  bar.hoverProblem = -1;
  bar.Draw(&plain);
  bar.hoverProblem = 1;
  bar.Draw(&hovered);
  for (int32_t bx : {bar.x + 1 + 98 + 19, bar.x + 1 + 140 + 19})
    EXPECT_NE(getpixel(bx, row1 + 6 + 10, &plain), getpixel(bx, row1 + 6 + 10, &hovered)) << bx;
}

// Both lists point alike once scrolled: rows stand 64 px apart from the
// first row in view, each hit in its first 33 px; the gap between rows and
// the place past the last row point at none.
TEST_F(PanelsMouse, ScrolledProblemAndSentryRowsArePointedAtAlike) {
  CRightBar bar;
  g_rightBar = &bar;
  struct Point {
    int32_t offset;  // from the top of the second row in view
    int32_t row;     // -1 none
  } points[] = {{-63, 2}, {-32, 2}, {-31, -1}, {1, 3}, {32, 3}, {33, -1}, {63, -1}, {65, -1}};
  for (int32_t tab : {TAB_PROBLEMS, TAB_SENTRIES}) {
    bar.tab = tab;
    ListScroll& scroll = tab == TAB_PROBLEMS ? bar.problemScroll : bar.sentryScroll;
    int32_t& count = tab == TAB_PROBLEMS ? bar.problemCount : bar.sentryCount;
    int32_t& hover = tab == TAB_PROBLEMS ? bar.hoverProblem : bar.hoverSentry;
    ASSERT_GE(scroll.visibleRows, 3) << tab;
    count = 4;  // rows 0..3: row 3 is the last, the place below it is empty
    scroll.firstRow = 2;
    const int32_t secondRowTop = bar.listTop() + 64;
    for (const Point& p : points) {
      SCOPED_TRACE(testing::Message() << "tab " << tab << " offset " << p.offset);
      bar.OnMouse(PointerFrame{bar.x + 40, secondRowTop + p.offset});
      EXPECT_EQ(hover, p.row);
    }
  }
}

// A sentry whose window is 0 days still shows its window bar: grey, with
// the marker in the middle.
TEST_F(PanelsMouse, AZeroDaySentryShowsItsWindowBar) {
  ASSERT_GE(g_sentryTable.root.count, 1u);
  GetSentryRecord(0)->daysBefore = 0;
  GetSentryRecord(0)->daysAfter = 0;
  CRightBar bar;
  g_rightBar = &bar;
  bar.tab = TAB_SENTRIES;
  ASSERT_EQ(bar.activeSentry, 0);
  for (int skin : {2, 3}) {
    SCOPED_TRACE(skin);
    SetSkin(skin);
    bar.DrawAllSentryBars();
    ASSERT_EQ(bar.sentryMarkerX[0], 82);
    IMAGE frame(1600, 900);
    bar.Draw(&frame);
    const int barY = bar.listTop() + 37 + 3;
    EXPECT_EQ(getpixel(bar.x + 1 + 11 + 30, barY, &frame), skin == 3 ? 0xFFCAC9CDu : 0xFF525344u);
    Shot(&frame, "right_bar_zero_day_sentry_skin" + std::to_string(skin));
  }
}

TEST_F(PanelsMouse, NoSentriesMeansNoActiveSentry) {
  ASSERT_EQ(DeleteSentry(0), kSentryOk);
  CRightBar bar;
  EXPECT_EQ(bar.activeSentry, -1);
  EXPECT_EQ(bar.sentryCount, 0);
}

TEST_F(PanelsMouse, PreviewIsBuiltOncePerRowAndLeavesTheCaseAlone) {
  for (int i = 0; i < 3; ++i) AddCase("例");
  Record(1)->page = kPageBody;
  Store(1);
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  Record(1)->page = kPageBody;
  const CaseRecord before = StoredRecord(1);
  CBoardManager m;
  g_boardManager = &m;
  m.tab = TAB_CASES;
  m.LayoutListTab();
  input_.hoverRegion = BOARD_MANAGER;
  input_.ctrlHeld = 1;
  const int32_t x = m.x + 40;
  const int32_t rows[] = {0, 0, 0, 1, 1, 2, 1};
  for (int32_t row : rows) {
    m.OnMouse(input_, PointerFrame{x, m.listTop() + 30 * row + 15});
    UpdateCasePreview(input_, x, m.listTop() + 30 * row + 15);
    EXPECT_EQ(g_casePreview.shownCase.slot, row);
  }
  EXPECT_EQ(g_casePreview.builds, 4);
  EXPECT_EQ(Record(1)->page, kPageBody);
  DrawCasePreview(input_);
  HideCasePreview(input_);
  EXPECT_EQ(g_casePreview.view, nullptr);
  EXPECT_EQ(input_.ctrlHeld, 0);
  const CaseRecord after = StoredRecord(1);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(PanelsMouse, BoardManagerDrawsEachTab) {
  for (int i = 0; i < 4; ++i) AddCase(i % 2 ? "会议" : "计划");
  AddCase("乙", 1);
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  for (int i = 0; i < 4; ++i) Record(i)->status = static_cast<uint8_t>(i);
  for (int skin : {2, 3}) {
    SetSkin(skin);
    CBoardManager m;
    g_boardManager = &m;
    CNavigator nav;
    g_navigator = &nav;
    m.DrawAllStatusBars();
    for (int t : {TAB_BOARDS, TAB_CASES}) {
      m.tab = t;
      m.Layout();
      m.OnMouse(input_, PointerFrame{m.x + 40, m.listTop() + (t == TAB_BOARDS ? 64 : 30) + 15});
      IMAGE frame(600, 900);
      m.Draw(&frame);
      Shot(&frame, "board_manager_skin" + std::to_string(skin) + "_tab" + std::to_string(t));
      const PanelSkinColours& c = PanelSkinOf(skin);
      EXPECT_EQ(getpixel(m.x + 100, m.y + 10, &frame), c.header);
      EXPECT_EQ(getpixel(m.x + 100, m.listTop() + 300, &frame), c.panel);
      // The shown tab's caption image: its own colour, the top corners in the
      // plain tab colour.
      EXPECT_EQ(getpixel(m.captionX[t] + 2, m.y + 18 + 2, &frame), c.tabShown);
      EXPECT_EQ(getpixel(m.captionX[t], m.y + 18, &frame), c.header);
    }
    g_navigator = nullptr;
  }
}

}  // namespace
