// The timeline strip in the main view, through the real frame loop: which
// entry it marks and where, after a card has moved to another board and the
// boards are switched.
#include "board/cards/case_view_tables.h"
#include "board/cases/case_move.h"
#include "board/panels/board_manager.h"
#include "board/panels/timeline_panel.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "platform/clock.h"
#include "shell/input/input_routing.h"

namespace {

constexpr uint32_t kDayMs = 24u * 3600u * 1000u;

class TimelineStripTest : public MainViewTest, public FrameSteps {
 protected:
  void SetUp() override {
    MainViewTest::SetUp();
    input::Reset();
    ResetInputRouting();
  }
  void TearDown() override {
    g_cutCase = CaseMoveRecord{};
    input::Reset();
    MainViewTest::TearDown();
  }
  void PrepareHeader() override { g_workspaceHeader.boardManagerShown = 1; }
  // A click on the board's row of the board manager.
  static void ShowBoard(int board) {
    const int x = g_boardManager->x + 40, y = g_boardManager->listTop() + 64 * board + 15;
    input::MouseMove(x, y);
    Frames();
    input::MouseButton(x, y, mouse_flag_left, true);
    Frames();
    input::MouseButton(x, y, mouse_flag_left, false);
    for (int i = 0; i < 60 && !(g_boardLoadProgress >= 100.0f && ShownBoard() == board); ++i) Frames();
    ASSERT_EQ(ShownBoard(), board);
    Frames(2);
  }
  // Pixels of the selected entry's ring box at the middle of the strip that
  // differ from the empty band at its right end.
  static int MarkedAtTheMiddle() {
    const CTimelinePanel& t = *g_timelinePanel;
    const int cx = t.x0 + t.width / 2, cy = t.y0 + t.rowY[0];
    const color_t band = Pixel(t.x0 + t.width - 3, cy + 6);
    int marked = 0;
    for (int y = cy - 4; y < cy + 18; ++y)
      for (int x = cx - 5; x < cx + 17; ++x) marked += Pixel(x, y) != band;
    return marked;
  }
};

// A card cut on one board and pasted on another is marked in the middle of
// the strip, on that board and each time it is shown again; the card that
// takes its place on the first board is marked there, not the moved one.
TEST_F(TimelineStripTest, AMovedCardIsMarkedAfterEveryBoardSwitch) {
  {
    ManualClock clock;
    AddCase("甲一", 100, 200);
    AddCase("甲二", 300, 200);
    clock.Advance(kDayMs);
    ASSERT_EQ(NewBoard("第二板", -1), 0);
    AddCase("乙一", 100, 200, 1);
    clock.Advance(kDayMs);
    AddCase("乙二", 300, 200, 1);
    AddCase("乙三", 500, 200, 1);
    clock.Advance(kDayMs);
    AddCase("甲三", 500, 300);
  }
  ASSERT_NO_FATAL_FAILURE(ReopenWorkspace());
  Frames(2);
  ASSERT_TRUE(RememberCutCase(NodeRef{0, 0, 0, g_caseViewOrder[0]}));
  ASSERT_NO_FATAL_FAILURE(ShowBoard(1));
  g_input.mouseX = 700;
  g_input.mouseY = 400;
  ASSERT_EQ(PasteCutCase(g_input), kMoveOk);
  for (int board : {-1, 0, 1}) {
    if (board >= 0) {
      ASSERT_NO_FATAL_FAILURE(ShowBoard(board));
    }
    Frames();
    const CTimelinePanel& t = *g_timelinePanel;
    const CCaseView* front = g_caseViews[g_caseViewOrder[0]];
    ASSERT_NE(front, nullptr);
    EXPECT_GT(MarkedAtTheMiddle(), 40) << front->record->title;
    ASSERT_GE(t.selectedEntry, 0) << front->record->title;
    EXPECT_STREQ(t.entries[t.selectedEntry].title, front->record->title);
    EXPECT_EQ(t.entryX[t.selectedEntry] + t.scroll, t.width / 2);
  }
  SaveFrame("timeline_moved_card.png");
}

}  // namespace
