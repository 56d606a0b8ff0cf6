// Paths through the main view that a user takes: Ctrl+T and the timeline, a
// floating problem label brightening under the pointer, the timeline lying under
// another panel, a board chosen in the board manager, and a search hit on
// another board jumped to by a click or by the menu's jump row.
#include <cstring>
#include <string>
#include <vector>

#include "board/cases/case_move.h"
#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "shell/view/main_view.h"
#include "shell/view/problem_labels.h"
#include "storage/problem_store.h"
#include "storage/timeline.h"
#include "user_paths_fixture.h"

namespace {

class UserPathsViewTest : public UserPathsTest {
 protected:
  static constexpr int kEmptyX = 900, kEmptyY = 700;

  // The front card's case title.
  static std::string FrontTitle() {
    const CCaseView* v = g_caseViewCount > 0 ? g_caseViews[g_caseViewOrder[0]] : nullptr;
    return v && v->record ? v->record->title : "";
  }
  static bool InsidePanel(int id, int x, int y) {
    const PanelRecord& r = g_panelTable[id];
    return r.x0 < x && x < r.x1 && r.y0 < y && y < r.y1;
  }
};

// The main view opens with the timeline shown. Ctrl+T hides it; again, it
// shows it in front with the focus and the front card selected in it. The
// header is not touched.
TEST_F(UserPathsViewTest, CtrlTHidesTheTimelineAndShowsItOnTheFrontCard) {
  ASSERT_NE(g_timelinePanel, nullptr);
  ASSERT_EQ(PanelIsOpen(TIMELINE), 1);
  const WorkspaceHeader header = g_workspaceHeader;
  Type(20);
  EXPECT_EQ(PanelIsOpen(TIMELINE), 0);
  EXPECT_LT(FindOpenPanel(TIMELINE), 0);
  Click(Card(1).x + 100, Card(1).y + 10);
  Type(20);
  EXPECT_EQ(PanelIsOpen(TIMELINE), 1);
  ASSERT_GT(g_openPanels.count, 0);
  EXPECT_EQ(g_openPanels.ids[0], TIMELINE);
  EXPECT_EQ(Input().focusRegion, TIMELINE);
  EXPECT_EQ(g_timelinePanel->selected[3], Card(1).ref.slot);
  EXPECT_EQ(g_timelinePanel->selected[2], 0);
  EXPECT_EQ(std::memcmp(&header, &g_workspaceHeader, sizeof header), 0);
  Frames();
  SaveFrame("user_paths_timeline.png");
}

class EmptyBoardPathsTest : public UserPathsViewTest {
 protected:
  EmptyBoardPathsTest() { cases_ = 0; }
};

// On a board without cards Ctrl+T hides the timeline but does not show it.
TEST_F(EmptyBoardPathsTest, CtrlTOnABoardWithoutCardsDoesNotShowTheTimeline) {
  ASSERT_EQ(g_caseViewCount, 0);
  Type(20);
  ASSERT_EQ(PanelIsOpen(TIMELINE), 0);
  Type(20);
  EXPECT_EQ(PanelIsOpen(TIMELINE), 0);
  EXPECT_LT(FindOpenPanel(TIMELINE), 0);
}

// A floated problem's label brightens by 16 a frame up to 255 while the
// pointer is on it, keeps its value while the pointer is over a panel,
// and drops to 192 elsewhere.
class LabelFadeTest : public UserPathsViewTest {
 protected:
  void PrepareHeader() override {
    UserPathsViewTest::PrepareHeader();
    problem_ = CreateProblem("浮起");
    ASSERT_GE(problem_, 0);
    ProblemRecord* p = GetProblemRecord(problem_);
    p->floating = 1;
    p->labelX = 700;
    p->labelY = 600;
    SaveProblemHead(problem_);
  }
  int problem_ = -1;
};

TEST_F(LabelFadeTest, ALabelBrightensUnderThePointerAndDimsAwayFromIt) {
  const ProblemLabel& label = g_problemLabels[problem_];
  ASSERT_EQ(label.visible, 1);
  MoveTo(kEmptyX, kEmptyY);
  Frames(2);
  EXPECT_EQ(label.hoverAlpha, 192);

  MoveTo(label.x + 10, label.y + 10);
  std::vector<int> seen;
  for (int i = 0; i < 7; ++i) {
    seen.push_back(label.hoverAlpha);
    Frames();
  }
  ASSERT_EQ(Input().hoverRegion, kRegionLabelBase + problem_);
  size_t first = 0;
  while (first < seen.size() && seen[first] == 192) ++first;
  ASSERT_LE(first + 5, seen.size()) << ::testing::PrintToString(seen);
  EXPECT_EQ(std::vector<int>(seen.begin() + first, seen.begin() + first + 5),
            (std::vector<int>{208, 224, 240, 255, 255}))
      << ::testing::PrintToString(seen);

  // Over the right bar: the label keeps its value.
  MoveTo(g_rightBar->x + 100, g_rightBar->listTop() + 200);
  Frames(3);
  ASSERT_EQ(Input().hoverRegion, RIGHT_BAR);
  EXPECT_EQ(label.hoverAlpha, 255);

  MoveTo(kEmptyX, kEmptyY);
  Frames(2);
  EXPECT_EQ(label.hoverAlpha, 192);
}

// Under another open panel the timeline is told nothing: neither the
// pointer's position nor that the pointer left it.
class TimelineEntriesTest : public UserPathsViewTest {
 protected:
  void PrepareHeader() override {
    UserPathsViewTest::PrepareHeader();
    for (int slot = 0; slot < cases_; ++slot)
      ASSERT_EQ(BindNewCaseToTimeline(NodeRef{kNodeCase, 0, 0, slot}), kTimelineOk);
  }
};

TEST_F(TimelineEntriesTest, TheTimelineUnderAnotherPanelIsNotTold) {
  Click(Card(0).x + 100, Card(0).y + 10);
  Type(20);
  Type(20);  // Ctrl+T twice: shown again, on the front card
  ASSERT_GE(FindOpenPanel(TIMELINE), 0);
  CTimelinePanel& t = *g_timelinePanel;
  ASSERT_FALSE(t.entries.empty());
  Frames(5);  // the band settles on the selected entry
  const int ex = t.x0 + t.scroll + t.entryX[0] + 6, ey = t.y0 + t.entryY[0] + 6;
  PointAt(ex, ey);
  Frames();
  ASSERT_EQ(t.hoveredEntry, 0) << t.x0 + t.scroll + t.entryX[0];

  // The search panel laid over the entry.
  Type(6);  // Ctrl+F
  ASSERT_GE(FindOpenPanel(SEARCH), 0);
  g_searchPanel->MoveTo(ex - 100, ey - 200);
  Frames();
  ASSERT_TRUE(InsidePanel(SEARCH, ex, ey));
  // A point over both panels and no entry.
  auto onEntry = [&t](int x, int y) {
    for (size_t i = 0; i < t.entries.size(); ++i) {
      const int x0 = t.x0 + t.scroll + t.entryX[i], y0 = t.y0 + t.entryY[i];
      if (x0 <= x && x < x0 + 12 && y0 <= y && y < y0 + 12) return true;
    }
    return false;
  };
  int qx = -1, qy = -1;
  for (int dx = -90; dx <= 90 && qx < 0; dx += 15)
    for (int dy = -60; dy <= 60 && qx < 0; dy += 15)
      if (InsidePanel(SEARCH, ex + dx, ey + dy) && InsidePanel(TIMELINE, ex + dx, ey + dy) &&
          !onEntry(ex + dx, ey + dy)) {
        qx = ex + dx;
        qy = ey + dy;
      }
  ASSERT_GE(qx, 0);
  PointAt(qx, qy);
  Frames();
  EXPECT_EQ(t.hoveredEntry, 0);

  // Without the panel over it the timeline hears of the pointer again.
  Type(6);
  ASSERT_LT(FindOpenPanel(SEARCH), 0);
  PointAt(qx + 1, qy);
  Frames();
  EXPECT_EQ(t.hoveredEntry, -1);
}

// A plain click on another board's row of the board manager loads that
// board and shows its cards.
TEST_F(UserPathsViewTest, APlainClickOnAnotherBoardLoadsIt) {
  CBoardManager& m = *g_boardManager;
  ASSERT_EQ(m.shown, 1);
  ASSERT_EQ(m.tab, TAB_BOARDS);
  ASSERT_EQ(ShownBoard(), 0);
  const int row1 = m.listTop() + 64 * (1 - m.scroll[TAB_BOARDS].firstRow);
  Click(m.x + 30, row1 + 35);
  ASSERT_TRUE(FramesUntilLoaded());
  EXPECT_EQ(ShownBoard(), 1);
  ASSERT_EQ(g_caseViewCount, 1);
  EXPECT_EQ(FrontTitle(), "远方");
  EXPECT_EQ(m.tab, TAB_BOARDS);
}

// "剪切便签" on a card remembers its case; on another board the empty
// board's menu then offers "粘贴便签", which moves the case there: the card
// comes up in front, both boards' counts follow, peers are told.
TEST_F(UserPathsViewTest, ACardCutOnOneBoardIsPastedOntoAnother) {
  RightClick(kEmptyX, kEmptyY);
  EXPECT_EQ(("," + Rows() + ",").find(",6,"), std::string::npos);  // nothing cut yet
  Type(27);
  const CCaseView* card = g_caseViews[1];
  ASSERT_NE(card, nullptr);
  const std::string title = card->record->title;
  ASSERT_TRUE(ChooseFromMenu(card->x + 60, card->y + 10, CMD_CUT_NOTE));
  EXPECT_EQ(g_cutCase.source.board, 0);

  CBoardManager& m = *g_boardManager;
  Click(m.x + 30, m.listTop() + 64 * (1 - m.scroll[TAB_BOARDS].firstRow) + 35);
  ASSERT_TRUE(FramesUntilLoaded());
  ASSERT_EQ(ShownBoard(), 1);
  g_peerCount = 2;
  ASSERT_TRUE(ChooseFromMenu(kEmptyX, kEmptyY, CMD_PASTE_NOTE));
  EXPECT_EQ(g_caseViewCount, 2);
  EXPECT_EQ(FrontTitle(), title);
  EXPECT_EQ(GetBoardRecord(0, 1)->caseCount, 2u);
  EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, static_cast<uint32_t>(cases_ - 1));
  bool told = false;
  for (const ChangeEvent& event : TakeQueuedEvents()) told = told || event.code == MOVE_CASE;
  EXPECT_TRUE(told);
  g_peerCount = 0;
}

// A search over every board finds a case on another board; a click on the
// hit, or the hit's menu row "跳转(J)", loads that board and brings the
// case to the front with the focus.
TEST_F(UserPathsViewTest, ASearchHitOnAnotherBoardIsJumpedTo) {
  Type(6);  // Ctrl+F
  CSearchPanel& s = *g_searchPanel;
  ASSERT_EQ(s.visible, 1);
  Click(s.layout.scope.x + 20, s.layout.scope.y + 10);
  ASSERT_EQ(s.scopeOpen, 1);
  Click(s.layout.scopeList.x + 20, s.layout.scopeList.y + 26 + 13);
  ASSERT_EQ(s.scope, 1);
  struct Jump {
    const char* query;
    bool byMenu;
    int board;
  } jumps[] = {{"远方", false, 1}, {"卡0", true, 0}};
  for (const Jump& j : jumps) {
    SCOPED_TRACE(j.query);
    Click(s.layout.query.x + 20, s.layout.query.y + 10);  // the keys go to the field again
    ASSERT_EQ(Input().focusRegion, SEARCH);
    for (int i = 0; i < 8; ++i) Type(8);  // the earlier query goes
    Type(j.query);
    Type(13);
    ASSERT_EQ(s.hits.size(), 1u);
    const int hitX = s.x + 50, hitY = s.layout.results.y + 15;
    if (j.byMenu) {
      RightClick(hitX, hitY);
      ASSERT_EQ(g_autoMenuVisible, 0);
      Type('j');
    } else {
      Click(hitX, hitY);
    }
    ASSERT_TRUE(FramesUntilLoaded());
    Frames(3);
    EXPECT_EQ(ShownBoard(), j.board);
    EXPECT_EQ(FrontTitle(), j.query);
    EXPECT_EQ(Input().focusRegion, kRegionCardBase + g_caseViewOrder[0]);
    EXPECT_EQ(g_caseJump.pending, 0);
  }
}

}  // namespace
