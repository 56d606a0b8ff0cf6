// The list of the start page: tabs, wheel and thumb scrolling, the LAN rows.
#include "platform/gbk.h"
#include "shell_fixture.h"

namespace {

class StartListTest : public ShellTest {
 protected:
  void AddLanWorkspaces(int count) {
    for (int i = DiscoveredWorkspaceCount(); i < count; ++i)
      ASSERT_EQ(AddDiscoveredWorkspace("127.0.0." + std::to_string(i + 1),
                                       "共享" + std::to_string(i)),
                i);
  }
  void ShowLanTab() {
    Click(290, 190);
    ASSERT_EQ(Page().tab, StartTab::kLan);
  }
  // Presses on the thumb and drags it by dy: one pixel, then 7 at a time.
  void DragThumb(int dy) {
    StartPage& p = Page();
    int x = 402, y = 200 + p.thumbPos + p.thumbLength / 2;
    input::MouseButton(x, y, mouse_flag_left, true);
    Frame();
    int moved = 0;
    while (moved != dy) {
      int most = moved == 0 ? 1 : 7;
      int step = std::clamp(dy - moved, -most, most);
      moved += step;
      input::MouseMove(x, y + moved);
    }
    Frame();
    input::MouseButton(x, y + moved, mouse_flag_left, false);
    Frame();
  }
};

TEST_F(StartListTest, ThumbFollowsTheRowCount) {
  struct Case {
    int rows, thumbLength, stepPixels, bottomFirstRow;
  } cases[] = {
      {20, 172, 21, 12},  // the thumb dragged to the bottom shows rows 12..19
      {30, 114, 14, 22},
      {254, 13, 1, 246},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    ClearDiscoveredWorkspaces();
    AddLanWorkspaces(c.rows);
    page_.reset();
    ShowLanTab();
    EXPECT_EQ(Page().rowCount, c.rows);
    EXPECT_EQ(Page().thumbLength, c.thumbLength);
    EXPECT_EQ(Page().stepPixels, c.stepPixels);
    DragThumb(600);
    EXPECT_EQ(Page().thumbPos, 430 - c.thumbLength);
    EXPECT_EQ(Page().firstRow, c.bottomFirstRow);
  }
}

TEST_F(StartListTest, WheelAndThumbOnThirtyRows) {
  AddLanWorkspaces(30);
  ShowLanTab();
  StartPage& p = Page();

  // One row per wheel message, whatever its size.
  Wheel(200, 300, -120);
  EXPECT_EQ(p.firstRow, 1);
  EXPECT_EQ(p.thumbPos, 14);
  Wheel(200, 300, -480);
  EXPECT_EQ(p.firstRow, 2);
  Wheel(200, 300, 120, 2);
  EXPECT_EQ(p.firstRow, 0);
  EXPECT_EQ(p.thumbPos, 0);
  Wheel(200, 300, 120);  // already at the top
  EXPECT_EQ(p.firstRow, 0);
  EXPECT_EQ(p.thumbPos, 0);

  // Down to the end: the thumb stops at the bottom of the track.
  Wheel(200, 300, -120, 40);
  EXPECT_EQ(p.thumbPos, 316);
  EXPECT_EQ(p.firstRow, 23);
  Wheel(200, 300, 120, 40);
  EXPECT_EQ(p.firstRow, 0);

  // Thumb: rows follow whole steps of the drag; past either end it clamps.
  DragThumb(145);
  EXPECT_EQ(p.thumbPos, 140);
  EXPECT_EQ(p.firstRow, 10);
  EXPECT_FALSE(p.thumbDragging);
  DragThumb(-300);
  EXPECT_EQ(p.thumbPos, 0);
  EXPECT_EQ(p.firstRow, 0);

  // The rows on screen follow: the first visible row is entry 10.
  DragThumb(140);
  MoveTo(RowX(), RowY(0));
  EXPECT_EQ(p.hoveredRow, 10);
  // Dragging the thumb up into the top strip does not move the window.
  int x = headless_window::Get().x;
  DragThumb(-320);
  EXPECT_EQ(headless_window::Get().x, x);
  EXPECT_EQ(p.firstRow, 0);
}

TEST_F(StartListTest, ShortListsDoNotScroll) {
  for (int rows : {0, 8}) {
    SCOPED_TRACE(rows);
    ClearDiscoveredWorkspaces();
    AddLanWorkspaces(rows);
    page_.reset();
    ShowLanTab();
    EXPECT_EQ(Page().thumbLength, 430);
    Wheel(200, 300, -120, 3);
    DragThumb(100);
    EXPECT_EQ(Page().firstRow, 0);
    EXPECT_EQ(Page().thumbPos, 0);
  }
}

TEST_F(StartListTest, TabsSwitchListsAndTheLanListFollowsDiscovery) {
  for (const char* name : {"a", "b", "c"}) MakeRecentWorkspace(name);
  AddLanWorkspaces(10);
  EXPECT_EQ(Page().rowCount, 3);
  ShowLanTab();
  EXPECT_EQ(Page().rowCount, 10);
  Wheel(200, 300, -120);
  EXPECT_EQ(Page().firstRow, 1);

  AddLanWorkspaces(12);  // discovery goes on while the page shows the list
  Frame();
  EXPECT_EQ(Page().rowCount, 12);
  EXPECT_EQ(Page().thumbLength, 286);

  Click(100, 190);
  EXPECT_EQ(Page().tab, StartTab::kRecent);
  EXPECT_EQ(Page().rowCount, 3);
  EXPECT_EQ(Page().firstRow, 0);
  EXPECT_EQ(Page().thumbLength, 430);
}

TEST_F(StartListTest, LanRowAsksForANicknameOrStartsTheJoin) {
  AddLanWorkspaces(3);
  ShowLanTab();

  Click(RowX(), RowY(2));
  EXPECT_TRUE(Page().nick.isOpen());
  EXPECT_EQ(Page().nick.row(), 2);
  EXPECT_EQ(Page().nick.editor().length(), 0);
  // While the prompt is open the rest of the page takes no clicks.
  Click(RowX(), RowY(0));
  EXPECT_EQ(Page().nick.row(), 2);
  Click(708, 269);  // its close button
  EXPECT_FALSE(Page().nick.isOpen());

  GbkCopyToField(g_serviceConfig.userName, sizeof g_serviceConfig.userName, "小王");
  Click(RowX(), RowY(1));
  EXPECT_FALSE(Page().nick.isOpen());
  WaitForJoin();  // nothing listens there: the page shows the join's failure
  EXPECT_EQ(g_startLoad.StatusText(), "网络出现错误。");
  EXPECT_EQ(g_startLoad.loadState.load(), StartLoadPhase::kIdle);
}

}  // namespace
