// The menu context's item dispatcher (link drags, the explorer) and the
// long-press detector.
#include <cstring>

#include "commands_fixture.h"
#include "platform/clock.h"

namespace {

struct Seen {
  LinkDragStart drag;
  int drags = 0;
  int closed = 0;
  NodeRef opened{-1, -1, -1, -1};
  int openedAs = 0;  // 1 case, 2 problem, 3 element
};
Seen g_seen;

class MenuContextTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    g_seen = Seen{};
    g_commandCalls.startLinkDrag = [](const LinkDragStart& s) {
      g_seen.drag = s;
      ++g_seen.drags;
    };
    g_commandCalls.closeExplorer = [] { ++g_seen.closed; };
    g_commandCalls.openExplorerForCase = [](const NodeRef& n) {
      g_seen.opened = n;
      g_seen.openedAs = 1;
    };
    g_commandCalls.openExplorerForProblem = [](const NodeRef& n) {
      g_seen.opened = n;
      g_seen.openedAs = 2;
    };
    g_commandCalls.openExplorerForElement = [](const NodeRef& n) {
      g_seen.opened = n;
      g_seen.openedAs = 3;
    };
  }
};

TEST_F(MenuContextTest, LinkFromASearchHitStartsAtTheHitsRow) {
  g_commandCalls.searchHitAt = [](ListHit* hit) {
    hit->node = NodeRef{0, 0, 0, 1};
    hit->row = 4;
    hit->anchorX = 605;
    hit->anchorY = 215;
    return true;
  };
  EXPECT_EQ(Menu().Build(SEARCH, 600, 200, 1), CMD_LINK);
  Menu().Execute(CMD_LINK);
  ASSERT_EQ(g_seen.drags, 1);
  EXPECT_EQ(g_seen.drag.sourceKind, 4);
  EXPECT_EQ(g_seen.drag.sourceRow, 4);
  EXPECT_EQ(g_seen.drag.anchorX, 605);
  EXPECT_EQ(g_seen.drag.anchorY, 215);
  EXPECT_EQ(g_seen.drag.listKey[0], -1);
  EXPECT_EQ(std::memcmp(&g_seen.drag.sourceKey, &RecordOf(1).ownKey, sizeof(ObjectKey)), 0);
  // From a card the drag keeps the card's own anchor.
  Menu().Build(CardRegion(0), Card(0).x + 5, Card(0).y + 5, -1);
  Menu().Execute(CMD_LINK);
  EXPECT_EQ(g_seen.drag.sourceKind, 1);
  EXPECT_EQ(+g_seen.drag.sourceRef.slot, 0);
}

TEST_F(MenuContextTest, SortOpensTheExplorerOnTheMenusObject) {
  // A problem label: its problem.
  Menu().Build(kRegionLabelBase + 2, 300, 300, -1);
  Menu().Execute(CMD_SORT);
  EXPECT_EQ(g_seen.openedAs, 2);
  EXPECT_EQ(+g_seen.opened.frame, 2);
  // A card: the case.
  Menu().Build(CardRegion(1), Card(1).x + 5, Card(1).y + 5, -1);
  Menu().Execute(CMD_SORT);
  EXPECT_EQ(g_seen.openedAs, 1);
  EXPECT_EQ(+g_seen.opened.slot, 1);
  // The right bar with nothing selected opens nothing.
  g_seen.openedAs = 0;
  g_menuContext.region = RIGHT_BAR;
  g_menuContext.rightBarTab = 0;
  g_menuContext.problem = g_menuContext.element = -1;
  g_menuContext.RunItem(MENU_ITEM_EXPLORE);
  EXPECT_EQ(g_seen.openedAs, 0);
  // Kinds nothing offers do nothing.
  g_menuContext.RunItem(3);
  EXPECT_EQ(g_seen.drags, 0);
}

TEST_F(MenuContextTest, ALongStillPressIsDetectedAndReleased) {
  ManualClock clock;
  g_dwellState = DWELL_IDLE;
  g_mouseState = MouseState::LEFT_PRESSED;
  HoverDwellStep();
  EXPECT_EQ(g_dwellState, DWELL_LONG_PRESS);
  EXPECT_GT(g_dwellTicks, 30);
  // It does not time again until a release.
  HoverDwellStep();
  EXPECT_EQ(g_dwellState, DWELL_LONG_PRESS);
  g_mouseState = MouseState::LEFT_RELEASED;
  ResetDwell();
  EXPECT_EQ(g_dwellState, DWELL_IDLE);
  // While a box is open the press is not timed to the end.
  g_mouseState = MouseState::LEFT_PRESSED;
  g_renameBoxOpen = 1;
  HoverDwellStep();
  EXPECT_EQ(g_dwellState, DWELL_TIMING);
  g_renameBoxOpen = 0;
  g_mouseState = MouseState::IDLE;
  ResetDwell();
}

}  // namespace
