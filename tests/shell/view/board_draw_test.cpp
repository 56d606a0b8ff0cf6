// The cards on the frame: created a few per frame while a board loads, map
// cards beneath the others, the status filter, and panning with the cards.
#include <atomic>
#include <thread>

#include "board/cards/case_view_tables.h"
#include "board/cards/draw_order.h"
#include "board/cards/shown_cards.h"
#include "board/cases/autosave_sync.h"
#include "board/state/board_switch.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "main_view_fixture.h"
#include "shell/view/board_draw.h"

namespace {

class BoardOnFrameTest : public MainViewTest {
 protected:
  void PrepareHeader() override {
    HideSidePanels();
    // A staircase of cards below the tool bar.
    for (int i = 0; i < 12; ++i) AddCase(("卡片" + std::to_string(i)).c_str(), 40 * i, 150 + 30 * i);
  }
  void TearDown() override {
    for (uint8_t& on : g_statusFilter) on = 1;
    MainViewTest::TearDown();
  }
  static CCaseView* View(int slot) { return g_caseViews[slot]; }
  // The map's picture (its zoomed copy passes through JPEG).
  static bool Green(color_t c) {
    return ((c >> 8) & 0xFF) > 0xA0 && ((c >> 16) & 0xFF) < 0x30 && (c & 0xFF) < 0x30;
  }
};

TEST_F(BoardOnFrameTest, CardsOfALoadingBoardAppearFiveAFrame) {
  ASSERT_EQ(g_caseViewCount, 12);
  UnloadBoardViews(0, 0, 0);
  SetBoardLoadProgress(0);
  LoadShownBoardRecords(0, 0, true);
  EXPECT_EQ(g_boardLoadProgress.load(), 50.0f);
  EXPECT_EQ(g_caseViewCount, 12);
  EXPECT_EQ(g_caseViews[0], nullptr);
  const float step = 49.0f / 12;
  const float expected[] = {50 + 5 * step, 50 + 10 * step, 100};
  const int made[] = {5, 10, 12};
  for (int frame = 0; frame < 3; ++frame) {
    Compose();
    EXPECT_NEAR(g_boardLoadProgress.load(), expected[frame], 0.01) << frame;
    EXPECT_EQ(g_loadingBoardRef.slot, made[frame]);
  }
  for (int slot = 0; slot < 12; ++slot) EXPECT_NE(View(slot), nullptr) << slot;
  EXPECT_EQ(Input().focusRegion, kRegionCardBase + g_caseViewOrder[0]);
  EXPECT_EQ(g_caseViewOrder[0], 0);  // order numbers 1..12 in slot order
}

TEST_F(BoardOnFrameTest, MapCardsLieBeneathAndFilteredCardsAreNotDrawn) {
  g_boardView.originX = 0;
  g_boardView.originY = 0;
  // Slot 1 becomes a map card lying in front of slot 0 in the order.
  CaseRecord* map = GetCaseRecord(NodeRef{0, 0, 0, 1});
  IMAGE picture(300, 200);
  setfillcolor(0xFF00C000, &picture);
  bar(0, 0, 300, 200, &picture);
  ASSERT_TRUE(MakeDirs(g_workspaceRoot + "pictures"));
  ASSERT_EQ(savepng(&picture, (g_workspaceRoot + "pictures/map.png").c_str()), 0);
  map->contents[0].type = kContentImage;
  std::snprintf(map->contents[0].target, sizeof map->contents[0].target, "pictures/map.png");
  ASSERT_EQ(View(1)->ConvertToMap(0), kCaseViewOk);
  ASSERT_EQ(View(1)->Form(), FORM_MAP);
  FocusCaseView(1);
  ASSERT_EQ(g_caseViewOrder[0], 1);

  const CaseViewRect& note = g_caseViewRects[0];
  const CaseViewRect& m = g_caseViewRects[1];
  // A point on both: the note covers the map though the map is in front.
  const int x = m.x0 + 5, y = m.y0 + 40;
  ASSERT_TRUE(InsideRect(note, x, y));
  ASSERT_EQ(Compose(), 0);
  SaveFrame("board_map_beneath.png");
  EXPECT_FALSE(Green(Pixel(x, y)));
  // Where only the map lies: right of card 2, above card 3.
  const int mx = g_caseViewRects[2].x1 + 5, my = g_caseViewRects[3].y0 - 5;
  ASSERT_TRUE(InsideRect(m, mx, my));
  EXPECT_TRUE(Green(Pixel(mx, my)));

  // Hiding the note's status uncovers the map.
  View(0)->record->status = STATUS_GOOD;
  g_statusFilter[STATUS_GOOD] = 0;
  ASSERT_EQ(Compose(), 0);
  EXPECT_TRUE(Green(Pixel(x, y)));
}

TEST_F(BoardOnFrameTest, PanningMovesUnpinnedCards) {
  View(3)->record->pinned = 1;
  const int x0 = View(0)->x, x3 = View(3)->x, origin = g_boardView.originX;
  g_mainView->PanBoard(3865 * 2, 20);
  const int applied = g_boardView.originX - origin;
  EXPECT_EQ(g_boardView.originX, 3865);
  EXPECT_EQ(View(0)->x, x0 + applied);
  EXPECT_EQ(View(3)->x, x3);
  EXPECT_EQ(g_caseViewRects[0].x0, View(0)->x);
}

// The board panned back and forth on the main thread while passes save a
// card on their own thread: the pan moves the card with the board, so every
// save stores the board position it had at the start, never the origin
// moved without the card.
TEST_F(BoardOnFrameTest, PanningWhileAPassRunsKeepsACardWhereItIsOnTheBoard) {
  CCaseView* card = View(5);
  const int32_t boardX = card->record->x, boardY = card->record->y;
  std::atomic<bool> done{false};
  std::atomic<int> moved{0};
  std::thread pass([&] {
    for (int i = 0; i < 200; ++i) {
      MarkCaseViewDirty(card);
      AutosavePass();
      CriticalSectionGuard guard(g_caseStoreLock);
      if (card->record->x != boardX || card->record->y != boardY) ++moved;
    }
    done = true;
  });
  for (int i = 0; !done; ++i) {
    const int step = i % 40 < 20 ? 7 : -7;
    g_mainView->PanBoard(step, step);
  }
  pass.join();
  EXPECT_EQ(moved.load(), 0);
}

TEST_F(BoardOnFrameTest, ScreenshotsOfACardBoardInBothSkins) {
  SetOption(OptionSwitch::GRID_AND_RULER, true);
  SetOption(OptionSwitch::GLOBAL_COORDINATES, true);
  SetWindowCaption("项目白板");
  g_mainView->PanBoard(200, 120);
  ASSERT_EQ(Compose(), 0);
  SaveFrame("main_board_white.png");
  SetSkin(SKIN_STARS);
  ASSERT_EQ(Compose(), 0);
  SaveFrame("main_board_stars.png");
}

}  // namespace
