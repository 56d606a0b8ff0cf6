// The menu context's item dispatcher (link drags, the explorer) and the
// long-press detector.
#include <atomic>
#include <cstring>

#include "analysis/explorer.h"
#include "board/cases/link_drag.h"
#include "board/panels/search_panel.h"
#include "commands_fixture.h"
#include "platform/clock.h"
#include "shell/commands/hover_dwell.h"
#include "shell/view/main_view.h"
#include "storage/problem_store.h"
#include "storage/related_nodes.h"

namespace {

class MenuContextTest : public WiredCommandsTest {
 protected:
  void TearDown() override {
    CancelLinkDrag();
    CloseExplorerIfOpen(g_mainView->input);
    WiredCommandsTest::TearDown();
  }
};

TEST_F(MenuContextTest, LinkFromASearchHitStartsAtTheHitsRow) {
  CSearchPanel& search = *g_searchPanel;
  OpenPanel(SEARCH);
  search.Layout();
  search.SetQuery("卡1");
  ASSERT_EQ(search.RunSearch(), 0);
  ASSERT_EQ(search.hits.size(), 1u);
  const Rect& rows = search.layout.results;
  search.OnMouse(Input(), rows.x + 20, rows.y + 15);
  ASSERT_EQ(search.hoverRow, 0);
  EXPECT_EQ(Menu().Build(SEARCH, rows.x + 20, rows.y + 15, 1), CMD_LINK);
  Menu().Execute(Input(), CMD_LINK);
  EXPECT_EQ(g_linkDragKind, kDragFromSearch);
  EXPECT_EQ(g_linkDrag.sourceRow, 0);
  EXPECT_EQ(g_linkDrag.startX, rows.right());
  EXPECT_EQ(g_linkDrag.startY, rows.y + 15);
  EXPECT_EQ(+g_linkDrag.caseRef.slot, 1);
  EXPECT_EQ(std::memcmp(&g_linkDrag.caseKey, &RecordOf(1).ownKey, sizeof(ObjectKey)), 0);
  CancelLinkDrag();
  // From a card the drag keeps the card's own anchor.
  Menu().Build(CardRegion(0), Card(0).x + 5, Card(0).y + 5, -1);
  Menu().Execute(Input(), CMD_LINK);
  EXPECT_EQ(g_linkDragKind, kDragFromCard);
  EXPECT_EQ(+g_linkDrag.caseRef.slot, 0);
  EXPECT_EQ(g_linkDrag.startX, Card(0).body.linkAnchorX);
}

TEST_F(MenuContextTest, SortOpensTheExplorerOnTheMenusObject) {
  for (const char* name : {"一", "二"}) ASSERT_GE(CreateProblem(name), 0);
  ASSERT_GE(g_problemTable.root.count, 3u);
  // A problem label: its problem.
  Menu().Build(kRegionLabelBase + 2, 300, 300, -1);
  Menu().Execute(Input(), CMD_SORT);
  ASSERT_TRUE(ExplorerIsOpen());
  EXPECT_EQ(g_relationExplorer->root.key.kind, kNodeProblem);
  EXPECT_EQ(+g_relationExplorer->root.key.frame, 2);
  // A card: the case, the open explorer closed first.
  Menu().Build(CardRegion(1), Card(1).x + 5, Card(1).y + 5, -1);
  Menu().Execute(Input(), CMD_SORT);
  ASSERT_TRUE(ExplorerIsOpen());
  EXPECT_TRUE(SameCase(g_relationExplorer->root.key, Card(1).ref));
  // The right bar with nothing selected opens nothing.
  CloseExplorerIfOpen(g_mainView->input);
  ASSERT_FALSE(ExplorerIsOpen());
  g_menuContext.region = RIGHT_BAR;
  g_menuContext.rightBarTab = 0;
  g_menuContext.problem = g_menuContext.element = -1;
  g_menuContext.RunItem(Input(), MENU_ITEM_EXPLORE);
  EXPECT_FALSE(ExplorerIsOpen());
  // Kinds nothing offers do nothing.
  g_menuContext.RunItem(Input(), 3);
  EXPECT_EQ(g_linkDragKind, kDragFromNothing);
  EXPECT_FALSE(ExplorerIsOpen());
}

TEST_F(MenuContextTest, ALongStillPressIsDetectedAndReleased) {
  ManualClock clock;
  std::atomic<MouseState>& mouse = g_mainView->mouseState;
  CHoverDwell& dwell = g_mainView->hoverDwell;
  mouse = MouseState::LEFT_PRESSED;
  dwell.HoverDwellStep();
  EXPECT_EQ(dwell.State(), DWELL_LONG_PRESS);
  EXPECT_GT(dwell.Ticks(), 30);
  // It does not time again until a release.
  dwell.HoverDwellStep();
  EXPECT_EQ(dwell.State(), DWELL_LONG_PRESS);
  mouse = MouseState::LEFT_RELEASED;
  dwell.ResetDwell();
  EXPECT_EQ(dwell.State(), DWELL_IDLE);
  // While a box is open the press is not timed to the end.
  mouse = MouseState::LEFT_PRESSED;
  g_renameBoxOpen = 1;
  dwell.HoverDwellStep();
  EXPECT_EQ(dwell.State(), DWELL_TIMING);
  g_renameBoxOpen = 0;
  mouse = MouseState::IDLE;
}

}  // namespace
