/*
 * Sets window size, the grid option and case statuses as globals, then builds CBoardManager,
 * CRightBar or a ListScroll and checks the sizes, scroll positions and pixels that result. Each
 * panel is built after the globals are set, inside the loop, so it picks them up. Pixel checks
 * read rows of IMAGE buffers the panels paint.
 */
#include <gtest/gtest.h>

#include <vector>

#include "board/panels/board_manager.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "panels_fixture.h"
#include "platform/gbk.h"
#include "shot_path.h"
#include "storage/product_config.h"

namespace {

// Writes the grid-and-ruler switch straight into the product config bytes, and the first test
// resets it to off at its end.
void SetGridOption(bool on) {
  g_productConfig[kProductRecordOffset + kOptionSwitchOffset + static_cast<int>(OptionSwitch::GRID_AND_RULER)] = on;
}

using SidePanels = PanelsTest;

TEST_F(SidePanels, HeightsFollowTheWindowAndTheGridOption) {
  struct Case {
    int32_t windowHeight;
    bool grid;
    int32_t height, problemList;
  };
  // Problem list height is always panel height minus 371 here, e.g. 590 - 371 = 219; a window of
  // 800 gives 531 against 590 at 799, so the height drops at that size.
  const Case cases[] = {
      {799, false, 590, 219}, {800, false, 531, 160}, {999, false, 711, 340}, {1000, false, 672, 301},
      {799, true, 565, 194},  {800, true, 509, 138},  {999, true, 688, 317},  {1000, true, 651, 280},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowHeight * 10 + c.grid);
    SetGridOption(c.grid);
    g_window.width = 1600;
    g_window.height = c.windowHeight;
    CBoardManager manager;
    EXPECT_EQ(manager.height, c.height);
    EXPECT_EQ(manager.x, c.grid ? 26 : 0);
    const int32_t room = c.windowHeight - (c.grid ? 234 : 209);
    // For 800 without grid: room 591, then 295 - 265 + 130 = 160.
    EXPECT_EQ(manager.y, room / 2 - c.height / 2 + (c.grid ? 155 : 130));
    EXPECT_EQ(g_panelTable[BOARD_MANAGER].y1, manager.y + c.height);
    CRightBar bar;
    EXPECT_EQ(bar.height, c.height);
    EXPECT_EQ(bar.problemListHeight(), c.problemList);
    EXPECT_EQ(bar.x, 1600 - 208);
  }
  SetGridOption(false);
}

TEST_F(SidePanels, ListsThatCannotScrollKeepTheThumbAsTheTrack) {
  struct Case {
    int32_t track, visible, count;
  };
  // Empty, fitting, more rows than track pixels, a window too small for a track.
  const Case cases[] = {{200, 5, 0}, {200, 5, 5}, {100, 3, 500}, {-80, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ListScroll s;
    s.SetUp(c.track, c.visible, c.count);
    // With nothing to scroll, the thumb fills the track, and neither the wheel nor a thumb drag
    // moves the list from row 0.
    EXPECT_EQ(s.thumbLength, s.track);
    s.Scroll(-120, 0, c.count);
    s.StartThumbDrag();
    s.Scroll(kWheelThumbDrag, 40, c.count);
    EXPECT_EQ(s.firstRow, 0);
    EXPECT_EQ(s.thumbPos, 0);
  }
}

TEST_F(SidePanels, WheelAndThumbStayWithinTheList) {
  ListScroll s;
  s.SetUp(200, 4, 10);  // 50 px per row, an 80 px thumb
  // 4 of 10 rows visible on 200 px give an 80 px thumb, and the 120 px left over spread over 6
  // rows gives 20 px per row.
  ASSERT_EQ(s.step, 20);
  ASSERT_EQ(s.thumbLength, 80);
  s.Scroll(120, 0, 10);
  EXPECT_EQ(s.thumbPos, 0);
  EXPECT_EQ(s.firstRow, 0);
  for (int i = 0; i < 20; ++i) s.Scroll(-120, 0, 10);
  // The thumb stops at 200 - 80 = 120 px, which is row 10 - 4 = 6.
  EXPECT_EQ(s.thumbPos, 120);
  EXPECT_EQ(s.firstRow, 6);
  s.Scroll(-120, 0, 10);
  EXPECT_EQ(s.thumbPos, 120);
  EXPECT_EQ(s.firstRow, 6);
  s.StartThumbDrag();
  s.Scroll(kWheelThumbDrag, -45, 10);  // two whole rows up
  // From 120, a 45 px drag reaches 75, and the thumb settles on the row boundary at 80, row 4.
  EXPECT_EQ(s.thumbPos, 80);
  EXPECT_EQ(s.firstRow, 4);
  s.Scroll(kWheelThumbDrag, -500, 10);
  EXPECT_EQ(s.thumbPos, 0);
  EXPECT_EQ(s.firstRow, 0);
}

TEST_F(SidePanels, BoardStatusBarsCountTheBoardsCases) {
  const uint8_t statuses[] = {1, 1, 2, 3, 9};
  for (uint8_t st : statuses) Record(AddCase("例"))->status = st;
  CBoardManager manager;
  const StatusCounts& c = manager.boardStatusCounts[0];
  // Status 9 is not counted, so five cases give a total of 4.
  EXPECT_EQ(c.total, 4);
  EXPECT_EQ(c.byStatus[1], 2);
  // 2/4, 3/4, 4/4 of 175: good to 87, serious to 131, warning to the end.
  const IMAGE& bar = *manager.statusBars[0];
  EXPECT_EQ(bar.row(3)[86], 0xFF3FE06Fu);
  EXPECT_EQ(bar.row(3)[87], 0xFFC50F19u);
  EXPECT_EQ(bar.row(3)[131], 0xFFE8DC00u);
  EXPECT_EQ(bar.row(0)[174], 0xFF000000u);
  // A board with no cases has an all-black bar.
  EXPECT_EQ(manager.boardStatusCounts[1].total, 0);
  EXPECT_EQ(manager.statusBars[1]->row(3)[90], 0xFF000000u);
}

// A long board name on the hovered row ends a gap before the row's buttons
// at x 98 of the list; other rows keep their whole name.
TEST_F(SidePanels, AHoveredBoardNameStopsBeforeTheRowButtons) {
  CBoardManager manager;
  manager.hoverRow = 0;
  IMAGE frame(800, 900);
  // Renames board 0, repaints on black and returns the hovered row's pixels between list columns
  // from and to.
  auto band = [&](const char* name, int from, int to) {
    GbkCopyToField(GetBoardRecord(0, 0)->name, sizeof GetBoardRecord(0, 0)->name, name);
    frame.Reset(800, 900, 0xFF000000);
    manager.Draw(&frame);
    std::vector<color_t> pixels;
    const int top = manager.listTop();
    for (int y = top + 4; y < top + 26; ++y)
      for (int x = manager.x + 1 + from; x < manager.x + 1 + to; ++x) pixels.push_back(frame.row(y)[x]);
    return pixels;
  };
  const char* const kLong = "一个名字很长很长的白板";
  // The six columns before 98 look the same with a long name as with none, so the name stops short
  // of them.
  EXPECT_EQ(band(kLong, 98 - 6, 98), band("", 98 - 6, 98));
  EXPECT_NE(band(kLong, 15, 98 - 6), band("", 15, 98 - 6));
  for (int skin : {kSkinStars, kSkinWhite}) {
    SetSkin(skin);
    // An empty range is used only to repaint in the new skin before saving the shot.
    band(kLong, 0, 0);
    const std::string path = ShotPath("board_name_gap_" + std::to_string(skin) + ".png");
    EXPECT_EQ(savepng(&frame, path.c_str()), kImageOk);
  }
}

}  // namespace
