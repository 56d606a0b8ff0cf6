// The open-panel stack, the hit test and the raise-and-focus rule.
#include <gtest/gtest.h>

#include <vector>

#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/explorer_state.h"
#include "board/state/input_state.h"
#include "platform/hook_tables.h"

namespace {

class PanelStackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPanelStack(input_);
    UnsetListedHooks();
    g_window.width = 1200;
    g_window.height = 800;
    g_topBarHeight = 65;
    g_resizeGrip = {1184, 784};
  }
  void TearDown() override {
    UnsetListedHooks();
    ResetPanelStack(input_);
  }

  static void Place(int32_t id, int x0, int y0, int x1, int y1) {
    g_panelTable[id].id = id;
    g_panelTable[id].x0 = x0;
    g_panelTable[id].y0 = y0;
    g_panelTable[id].x1 = x1;
    g_panelTable[id].y1 = y1;
  }
  static std::vector<int32_t> Stack() {
    return std::vector<int32_t>(g_openPanels.ids, g_openPanels.ids + g_openPanels.count);
  }
  InputState input_;
};

TEST_F(PanelStackTest, OpenCloseAndBringToFront) {
  EXPECT_EQ(ClosePanel(RIGHT_BAR), -1);  // empty stack
  for (int32_t id : {RIGHT_BAR, SEARCH, TIMELINE}) EXPECT_EQ(OpenPanel(id), 0);
  EXPECT_EQ(OpenPanel(RIGHT_BAR), -2);
  EXPECT_EQ(Stack(), (std::vector<int32_t>{7, 4, 6}));
  EXPECT_EQ(PanelIsOpen(RIGHT_BAR), 1);
  EXPECT_EQ(FindOpenPanel(TIMELINE), 2);
  EXPECT_EQ(FindOpenPanel(ABOUT), -9999);

  BringPanelToFront(TIMELINE);
  EXPECT_EQ(Stack(), (std::vector<int32_t>{6, 7, 4}));
  BringPanelToFront(TIMELINE);
  BringPanelToFront(150);
  // An id that is not open changes nothing (the rotation would have pushed
  // the back entry out while its open flag stayed set).
  BringPanelToFront(BOARD_MANAGER);
  EXPECT_EQ(Stack(), (std::vector<int32_t>{6, 7, 4}));

  EXPECT_EQ(ClosePanel(SEARCH), 0);
  EXPECT_EQ(Stack(), (std::vector<int32_t>{6, 7}));
  EXPECT_EQ(g_openPanels.ids[2], 0);
  EXPECT_EQ(PanelIsOpen(SEARCH), 0);
  EXPECT_EQ(ClosePanel(SEARCH), -2);

  // A full stack takes nothing more and still answers 0.
  ResetPanelStack(input_);
  for (int i = 0; i < OpenPanelStack::kCapacity; ++i) g_openPanels.ids[g_openPanels.count++] = 200 + i;
  EXPECT_EQ(OpenPanel(ABOUT), 0);
  EXPECT_EQ(g_openPanels.count, OpenPanelStack::kCapacity);
  EXPECT_EQ(PanelIsOpen(ABOUT), 0);
}

TEST_F(PanelStackTest, HitTestRegions) {
  Place(SEARCH, 100, 65, 400, 300);
  Place(TIMELINE, 0, 600, 1200, 800);
  Place(RIGHT_BAR, 300, 200, 600, 500);
  OpenPanel(SEARCH);
  OpenPanel(RIGHT_BAR);
  OpenPanel(TIMELINE);
  g_regionSources.toolBarContains = [](int x, int y) { return y > 65 && y < 130 && x > 0 && x < 60; };
  g_regionSources.problemLabelAt = [](int x, int y) { return x > 700 && x < 760 && y > 100 && y < 130 ? 3 : -1; };

  struct Case {
    int x, y;
    bool explorerOpen;
    int32_t region;
  };
  const Case cases[] = {
      {200, 64, false, REGION_TOP_BAR},       // above 65 whatever lies there
      {200, 65, false, REGION_EMPTY_BOARD},   // on the search panel's top edge
      {200, 66, false, SEARCH},
      {350, 250, false, SEARCH},              // the front panel of the two
      {450, 250, false, RIGHT_BAR},
      {400, 250, false, RIGHT_BAR},           // on the search panel's right edge
      {30, 100, false, REGION_TOOL_BAR},
      {720, 110, false, 1003},
      {1185, 785, false, REGION_RESIZE_GRIP},
      {1199, 799, false, REGION_RESIZE_GRIP},
      {1184, 790, false, TIMELINE},           // the grip's edges: the panel beneath
      {1190, 784, false, TIMELINE},
      {900, 400, false, REGION_EMPTY_BOARD},
      {900, 700, false, TIMELINE},
      {900, 700, true, REGION_EXPLORER},      // the timeline under the explorer
      {450, 250, true, RIGHT_BAR},            // other panels stay on top of it
      {900, 400, true, REGION_EXPLORER},
      {720, 110, true, 1003},
  };
  for (const Case& c : cases) {
    g_explorerState = c.explorerOpen ? 0 : -1;
    EXPECT_EQ(HitTestRegion(c.x, c.y), c.region) << c.x << "," << c.y << " explorer " << c.explorerOpen;
  }
  g_explorerState = -1;
}

TEST_F(PanelStackTest, PressRaisesAndFocusesAndFocusReturns) {
  Place(SEARCH, 100, 100, 400, 300);
  Place(RIGHT_BAR, 300, 200, 600, 500);
  OpenPanel(SEARCH);
  OpenPanel(RIGHT_BAR);
  input_.focusRegion = 105;

  RaiseAndFocusAt(input_, 450, 250);
  EXPECT_EQ(Stack(), (std::vector<int32_t>{RIGHT_BAR, SEARCH}));
  EXPECT_EQ(input_.focusRegion, RIGHT_BAR);
  EXPECT_EQ(input_.prevFocusRegion, 105);

  // A label takes the press before any panel and leaves the focus alone.
  g_regionSources.raiseProblemLabelAt = [](int x, int) { return x < 200; };
  RaiseAndFocusAt(input_, 150, 150);
  EXPECT_EQ(Stack(), (std::vector<int32_t>{RIGHT_BAR, SEARCH}));
  EXPECT_EQ(input_.focusRegion, RIGHT_BAR);

  RestoreFocus(input_);
  EXPECT_EQ(input_.focusRegion, 105);
  EXPECT_EQ(input_.prevFocusRegion, REGION_NONE);
  // No history and no cards: the front panel, then nothing.
  RestoreFocus(input_);
  EXPECT_EQ(input_.focusRegion, RIGHT_BAR);
  ClosePanel(RIGHT_BAR);
  ClosePanel(SEARCH);
  RestoreFocus(input_);
  EXPECT_EQ(input_.focusRegion, REGION_NONE);
  EXPECT_EQ(SetFocusRegion(input_, SEARCH), REGION_NONE);
  EXPECT_EQ(input_.prevFocusRegion, REGION_NONE);
}

}  // namespace

#include "board/cards/draw_order.h"
#include "board/cards/shown_cards.h"
#include "board_fixture.h"

namespace {

class CardRegionTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    ResetPanelStack(input_);
    g_window.width = 1600;
    g_window.height = 900;
    g_resizeGrip = {1584, 884};
    MakeWorkspace();
    back_ = AddCase("下面");
    front_ = AddCase("上面");
    for (int slot : {back_, front_}) {
      Record(slot)->x = 100;
      Record(slot)->y = 100;
      Record(slot)->status = slot == front_ ? STATUS_WARNING : STATUS_GOOD;
      Store(slot);
    }
    ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
    FocusCaseView(front_);
  }
  void TearDown() override {
    ResetPanelStack(input_);
    BoardTest::TearDown();
  }
  int back_ = 0, front_ = 0;
};

TEST_F(CardRegionTest, CardsFrontFirstAndTheStatusFilter) {
  const CaseViewRect& r = g_caseViewRects[front_];
  const int x = (r.x0 + r.x1) / 2, y = (r.y0 + r.y1) / 2;
  EXPECT_EQ(HitTestRegion(x, y), kRegionCardBase + front_);
  EXPECT_EQ(HitTestRegion(r.x0, y), REGION_EMPTY_BOARD);  // the edge is outside
  // Yellow cards hidden: the card beneath is hit.
  g_statusFilter[STATUS_WARNING] = 0;
  EXPECT_EQ(HitTestRegion(x, y), kRegionCardBase + back_);
  // The explorer covers every card.
  g_explorerState = 0;
  EXPECT_EQ(HitTestRegion(x, y), REGION_EXPLORER);
  g_explorerState = -1;

  // A press takes the card on top, even one the filter hides.
  g_pulseOwner = 3;
  input_.focusRegion = kRegionCardBase + back_;
  RaiseAndFocusAt(input_, x, y);
  EXPECT_EQ(g_caseViewOrder[0], front_);
  EXPECT_EQ(input_.focusRegion, kRegionCardBase + front_);
  EXPECT_EQ(g_pulseOwner, -1);

  // Without history the focus goes back to the front card.
  SetFocusRegion(input_, SEARCH);
  input_.prevFocusRegion = REGION_NONE;
  RestoreFocus(input_);
  EXPECT_EQ(input_.focusRegion, kRegionCardBase + front_);
}

}  // namespace
