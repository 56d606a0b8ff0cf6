// Pointer gestures as a hand makes them, through the real frame loop with
// the bars and the board panels in place: clicks shorter than a frame, and
// drags that start on a panel and run out onto the board.
#include "bars_fixture.h"
#include "board/panels/board_manager.h"
#include "board/state/input_state.h"
#include "platform/clock.h"
#include "shell/view/board_panels.h"
#include "storage/workspace_header.h"

namespace {

class PointerGesturesTest : public BarsTest {
 protected:
  void PrepareHeader() override {
    AddCase("甲", 200, 300);
    AddCase("乙", 700, 300);
    g_workspaceHeader.boardManagerShown = 1;
  }
  static constexpr int kBoardX = 1200, kBoardY = 750;  // no card there
};

// A press and its release in one frame work a tool-bar toggle, whether the
// pointer rested on it or arrived in that same frame.
TEST_F(PointerGesturesTest, AClickShorterThanAFrameWorksAToolBarToggle) {
  ManualClock clock;
  const CToolBar& bar = *g_toolBar;
  const int x = bar.toggles[kIconSearch].x + 25, y = bar.toggles[kIconSearch].y + 25;
  ASSERT_EQ(PanelIsOpen(SEARCH), 0);
  struct Case {
    int restX, restY;
    uint8_t open;
  } cases[] = {{kBoardX, kBoardY, 1}, {x, y, 0}, {kBoardX, kBoardY, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.restX);
    clock.Advance(1000);  // no double click
    MoveTo(c.restX, c.restY);
    Frames();
    input::MouseMove(x, y);
    input::MouseButton(x, y, mouse_flag_left, true);
    input::MouseButton(x, y, mouse_flag_left, false);
    Frames(3);
    EXPECT_EQ(PanelIsOpen(SEARCH), c.open);
    EXPECT_EQ(Input().leftDown, 0);
  }
}

// A drag that starts on the board manager, on a row or on its header strip,
// and runs out over the empty board leaves the board where it was.
TEST_F(PointerGesturesTest, ADragStartedOnTheBoardManagerDoesNotPanTheBoard) {
  ManualClock clock;
  ASSERT_GE(FindOpenPanel(BOARD_MANAGER), 0);
  const CBoardManager& manager = *g_boardManager;
  const int ox = g_boardView.originX, oy = g_boardView.originY;
  const struct {
    int x, y;
  } starts[] = {{manager.x + 40, manager.y + 69 + 20}, {manager.x + 190, manager.y + 8}};
  for (const auto& s : starts) {
    SCOPED_TRACE(s.y);
    clock.Advance(1000);
    MoveTo(s.x, s.y);
    Press(s.x, s.y);
    MoveTo(s.x + 30, s.y + 5);
    MoveTo(kBoardX, kBoardY);
    MoveTo(kBoardX + 80, kBoardY + 40);
    Release(kBoardX + 80, kBoardY + 40);
    EXPECT_EQ(g_boardView.originX, ox);
    EXPECT_EQ(g_boardView.originY, oy);
    EXPECT_EQ(Input().dragRegion, kDragNone);
  }
  // A drag that starts on the empty board still pans.
  clock.Advance(1000);
  MoveTo(kBoardX, kBoardY);
  Press(kBoardX, kBoardY);
  MoveTo(kBoardX + 40, kBoardY + 20);
  Release(kBoardX + 40, kBoardY + 20);
  EXPECT_EQ(g_boardView.originX, ox + 40);
  EXPECT_EQ(g_boardView.originY, oy + 20);
}

}  // namespace
