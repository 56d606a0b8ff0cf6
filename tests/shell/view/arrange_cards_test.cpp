// The case action bar's strip, the left bar's reopened panels and the
// auto-arrangement of the cards.
#include <algorithm>
#include <set>
#include <string>

#include "bars_fixture.h"
#include "board/cards/shown_cards.h"
#include "board/panels/board_manager.h"
#include "shell/view/arrange_cards.h"
#include "shell/view/board_panels.h"
#include "storage/capacities.h"

namespace {

class ActionBarTest : public BarsTest {
 protected:
  void PrepareHeader() override {
    AddCase("便签", 300, 300);
    AddCase("地图", 900, 300);
  }
};

TEST_F(ActionBarTest, StripAboveTheCardByForm) {
  CCaseView* note = g_caseViews[0];
  CCaseView* map = g_caseViews[1];
  map->record->form = FORM_MAP;
  struct Case {
    CCaseView* card;
    int width;
  };
  for (const Case c : {Case{note, 210}, Case{map, 270}}) {
    ShowCaseActionBar(kRegionCardBase + c.card->Slot());
    ASSERT_EQ(g_actionBarVisible, 0);
    const CaseActionBar& bar = *g_caseActionBar;
    EXPECT_EQ(bar.right - bar.left, c.width);
    EXPECT_EQ(bar.left, c.card->x);
    EXPECT_EQ(bar.top, c.card->y - 33);
    EXPECT_EQ(bar.bottom, c.card->y - 3);
  }
  // Another region hides the strip and keeps the last card.
  ShowCaseActionBar(RIGHT_BAR);
  EXPECT_EQ(g_actionBarVisible, -1);
  EXPECT_EQ(g_caseActionBar->record, map->record);
  EXPECT_EQ(SelectedNodeRecord(), nullptr);
  // Placed again over the front card after it moved.
  ShowCaseActionBar(kRegionCardBase + FrontCardSlot());
  CCaseView* front = TopCaseView();
  front->MoveBy(40, 25);
  PlaceCaseActionBar();
  EXPECT_EQ(g_caseActionBar->left, front->x);
  EXPECT_EQ(g_caseActionBar->bottom, front->y - 3);
  // A press inside the strip is the strip's.
  EXPECT_TRUE(CaseActionBarContains(front->x + 10, front->y - 20));
  EXPECT_FALSE(CaseActionBarContains(front->x, front->y - 20));
}

// A workspace saved with the board manager, the search panel and the
// assistant shown puts them back in this order, once each.
class LeftBarTest : public BarsTest {
 protected:
  void PrepareHeader() override {
    g_workspaceHeader.boardManagerShown = 1;
    g_workspaceHeader.searchShown = 1;
    g_workspaceHeader.assistantShown = 1;
    g_workspaceHeader.rightBarShown = 0;
    g_workspaceHeader.peerListShown = 0;
  }
};

TEST_F(LeftBarTest, ReopensPanelsInItsOrder) {
  ASSERT_GE(g_openPanels.count, 4);
  EXPECT_EQ(g_openPanels.ids[0], BOARD_MANAGER);
  EXPECT_EQ(g_openPanels.ids[1], SEARCH);
  EXPECT_EQ(g_openPanels.ids[2], ASSISTANT);
  EXPECT_EQ(g_openPanels.ids[3], TIMELINE);  // added by the main view afterwards
  EXPECT_EQ(g_leftBar->iconStates[kIconBoardManager], 2);
  EXPECT_EQ(g_leftBar->iconStates[kIconSearch], 2);
  EXPECT_EQ(g_leftBar->iconStates[kIconRightBar], 0);
  // The hover refresh leaves the assistant's icon alone.
  g_leftBar->iconStates[kIconAssistant] = 1;
  ClosePanel(SEARCH);
  g_leftBar->OnHover(-1, -1);
  EXPECT_EQ(g_leftBar->iconStates[kIconAssistant], 1);
  EXPECT_EQ(g_leftBar->iconStates[kIconSearch], 0);
}

TEST_F(LeftBarTest, FullStackTakesNoMore) {
  delete g_leftBar;
  g_leftBar = nullptr;
  ResetPanelStack(Input());
  for (int i = 0; i < OpenPanelStack::kCapacity; ++i) g_openPanels.ids[g_openPanels.count++] = 200 + i;
  const uint8_t searchShown = g_workspaceHeader.searchShown;
  g_workspaceHeader.searchShown = 1;  // the workspace was closed with it shown
  g_leftBar = new CLeftBar();
  g_workspaceHeader.searchShown = searchShown;
  EXPECT_EQ(g_openPanels.count, OpenPanelStack::kCapacity);
  EXPECT_LT(FindOpenPanel(SEARCH), 0);
}

// Boards of n cards, arranged right of the board manager.
class ArrangeTest : public BarsTest {
 protected:
  static int& Count() {
    static int n = 0;
    return n;
  }
  void PrepareHeader() override {
    g_maxCasesPerBoard = kCaseSlots;
    for (int i = 0; i < Count(); ++i) AddCase(("卡" + std::to_string(i)).c_str(), 10 * i, 5 * i);
  }
  void SetUp() override {
    BarsTest::SetUp();
    ASSERT_NE(g_boardManager, nullptr);
    g_boardManager->x = 20;
    g_boardManager->y = 140;
    g_boardManager->width = 260;
  }
  void TearDown() override {
    BarsTest::TearDown();
  }
  static constexpr int L = 20 + 260 + 100, T = 140 + 50;
  static CCaseView* InOrder(int i) { return g_caseViews[g_caseViewOrder[i]]; }
  // Distinct row tops and the cards in the first row.
  static std::set<int> Rows() {
    std::set<int> rows;
    for (int i = 0; i < g_caseViewCount; ++i) rows.insert(InOrder(i)->y);
    return rows;
  }
};

class Arrange40 : public ArrangeTest {
  void PrepareHeader() override {
    Count() = 40;
    ArrangeTest::PrepareHeader();
  }
};
class Arrange41 : public ArrangeTest {
  void PrepareHeader() override {
    Count() = 41;
    ArrangeTest::PrepareHeader();
  }
};
class Arrange110 : public ArrangeTest {
  void PrepareHeader() override {
    Count() = 110;
    ArrangeTest::PrepareHeader();
  }
};

TEST_F(Arrange40, TenRowsOfFourCompactAndSpaced) {
  ASSERT_EQ(g_caseViewCount, 40);
  ArrangeCards(0);
  EXPECT_EQ(Rows().size(), 10u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(InOrder(i)->Form(), FORM_TITLE);
  EXPECT_EQ(InOrder(0)->x, L);
  EXPECT_EQ(InOrder(0)->y, T);
  EXPECT_EQ(InOrder(1)->x, L + InOrder(0)->titleWidth + 2);
  EXPECT_EQ(InOrder(4)->y, T + 32);
  EXPECT_EQ(InOrder(4)->x, L);
  ArrangeCards(20);
  EXPECT_EQ(InOrder(1)->x, L + InOrder(0)->titleWidth + 22);
  EXPECT_EQ(InOrder(4)->y, T + 52);
  EXPECT_EQ(InOrder(39)->y, T + 9 * 52);
  // The strip follows the top card.
  EXPECT_EQ(g_actionBarVisible, 0);
  EXPECT_EQ(g_caseActionBar->region, kRegionCardBase + g_caseViewOrder[0]);
}

TEST_F(Arrange41, FiveRowsOfEightAndOneCard) {
  ArrangeCards(0);
  EXPECT_EQ(Rows().size(), 6u);
  EXPECT_EQ(InOrder(7)->y, T);
  EXPECT_EQ(InOrder(8)->y, T + 32);
  EXPECT_EQ(InOrder(40)->y, T + 5 * 32);
  EXPECT_EQ(InOrder(40)->x, L);
}

TEST_F(Arrange40, StatusGroups) {
  // Ten of each status 0..3 by draw order, plus one unknown status left alone.
  for (int i = 0; i < 40; ++i) InOrder(i)->record->status = static_cast<uint8_t>(i % 4);
  InOrder(39)->record->status = 9;
  const int strayX = InOrder(39)->x, strayY = InOrder(39)->y;
  ArrangeCardsByStatus();
  EXPECT_EQ(InOrder(39)->x, strayX);
  EXPECT_EQ(InOrder(39)->y, strayY);
  // Group 0 from (L, T); group 2 below it: 10 cards = 2 full rows + 40.
  EXPECT_EQ(InOrder(0)->x, L);
  EXPECT_EQ(InOrder(0)->y, T);
  EXPECT_EQ(InOrder(2)->x, L);
  EXPECT_EQ(InOrder(2)->y, T + 2 * 32 + 40 + 32);
  // Group 1 beside group 0's widest row.
  int width0 = 0;
  for (int row = 0; row < 3; ++row) {
    int x = L;
    for (int i = row * 16; i < std::min(row * 16 + 16, 40); i += 4) x += InOrder(i)->titleWidth + 2;
    width0 = std::max(width0, x - L);
  }
  EXPECT_EQ(InOrder(1)->x, L + 50 + width0);
  EXPECT_EQ(InOrder(1)->y, T);
}

TEST_F(Arrange110, OneStatusFillsAWholeBoard) {
  ASSERT_EQ(g_caseViewCount, 110);
  for (int i = 0; i < 110; ++i) InOrder(i)->record->status = STATUS_SERIOUS;
  ArrangeCardsByStatus();
  // Group 2 alone: 32 pixels below T, at L; every card placed.
  EXPECT_EQ(InOrder(0)->x, L);
  EXPECT_EQ(InOrder(0)->y, T + 32);
  EXPECT_EQ(InOrder(109)->y, T + 32 + 27 * 32);
  EXPECT_EQ(InOrder(109)->x, L + InOrder(108)->titleWidth + 2);
}

TEST_F(Arrange40, NothingWhileTheBoardLoads) {
  g_boardLoadProgress = 60.0f;
  const int x = InOrder(0)->x;
  ArrangeCards(0);
  ArrangeCardsByStatus();
  EXPECT_EQ(InOrder(0)->x, x);
  EXPECT_NE(InOrder(0)->Form(), FORM_TITLE);
  g_boardLoadProgress = 100.0f;
}

}  // namespace
