// The timeline strip in the main view, through the real frame loop: which
// entry it marks and where, after a card has moved to another board and the
// boards are switched; and a large card reaching into it stays beneath it.
#include <functional>
#include <vector>

#include "analysis/explorer.h"
#include "board/body/body_layout.h"
#include "board/cards/case_view_hooks.h"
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
#include "shell/bars/tool_bar.h"
#include "shell/input/input_routing.h"

namespace {

constexpr uint32_t kDayMs = 24u * 3600u * 1000u;

class TimelineStripTest : public MainViewTest, public FrameSteps {
 protected:
  void SetUp() override {
    MainViewTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
  }
  void TearDown() override {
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
  Input().mouseX = 700;
  Input().mouseY = 400;
  ASSERT_EQ(PasteCutCase(Input()), kMoveOk);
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

// The main view made at 1304 x 754, as the program makes it when it starts
// at that size, and one large note whose lower part lies under the strip.
class LargeCardUnderStripTest : public MainViewTest, public FrameSteps {
 protected:
  static constexpr int kW = 1304, kH = 754;

  void PrepareHeader() override {
    slot_ = AddCase("大", 100, 200);
    CaseRecord* record = GetCaseRecord(NodeRef{0, 0, 0, slot_});
    record->pictureWidth = 700;
    record->pictureHeight = 640;
    ASSERT_EQ(SaveCaseRecord(2, NodeRef{0, 0, 0, slot_}), kCaseOk);
  }
  void SetUp() override {
    MainViewTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
    delete g_mainView;
    g_mainView = nullptr;
    closegraph();
    initgraph(kW, kH, 25);
    g_window.width = kW;
    g_window.height = kH;
    CloseWorkspaceHeader();
    ResetStores();
    ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
    ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
    ASSERT_GE(LoadWorkspace(), 0);
    HideSidePanels();
    g_mainView = new CMainView(kW, kH);
  }
  void TearDown() override {
    input::Reset();
    MainViewTest::TearDown();
  }
  static void Click(int x, int y) {
    MoveTo(x, y);
    Press(x, y);
    Release(x, y);
  }
  static std::vector<color_t> Rows(int top, int bottom) {
    const int w = g_frameImage->width();
    return {g_frameImage->pixels() + static_cast<size_t>(top) * w, g_frameImage->pixels() + static_cast<size_t>(bottom) * w};
  }
  // Each checked pixel of the band over the card is the band colour blended
  // at alpha 175 over what the same frame shows there without the timeline;
  // and the window shows what composing the frame whole shows.
  void ExpectCardBeneathTheBand(const char* step) {
    SCOPED_TRACE(step);
    const CTimelinePanel& t = *g_timelinePanel;
    ASSERT_EQ(t.y0, kH - kTimelineHeight);
    ASSERT_GE(FindOpenPanel(TIMELINE), 0);
    const CCaseView& card = *g_caseViews[slot_];
    // Rows of the band's lower colour, clear of the entries, their ticks and
    // the frame border; columns inside the card and left of the entry in the
    // middle of the strip, which the card's line to it does not cross.
    const int top = t.y0 + 110, bottom = kH - 1;
    const int left = card.x + 2, right = std::min(card.x + card.width - 2, t.width / 2 - 40);
    ASSERT_GT(card.y + card.height, bottom) << "the card does not reach under the band";
    ASSERT_LT(left, right);

    const std::vector<uint32_t> shown = headless_window::LastFrame();
    ASSERT_EQ(Compose(), 0);
    const std::vector<color_t> whole = Rows(top, bottom);
    const int w = g_frameImage->width();
    int differing = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < kW; ++x)
        differing += shown[static_cast<size_t>(y) * w + x] != whole[static_cast<size_t>(y - top) * w + x];
    EXPECT_EQ(differing, 0) << "the window shows other pixels in the strip than the whole frame";

    ClosePanel(TIMELINE);
    ASSERT_EQ(Compose(), 0);
    const std::vector<color_t> beneath = Rows(top, bottom);
    OpenPanel(TIMELINE);
    ASSERT_EQ(Compose(), 0);
    // The band's lower colour: light in the white skin, dark in the stars skin.
    const color_t bandColour = CurrentSkin() == SKIN_WHITE ? 0xffeaeced : 0xff172931;
    IMAGE band(right - left, bottom - top);
    setfillcolor(bandColour, &band);
    bar(0, 0, right - left, bottom - top, &band);
    IMAGE expected(right - left, bottom - top);
    int cardPixels = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const color_t under = beneath[static_cast<size_t>(y - top) * w + x];
        expected.row(y - top)[x - left] = under;
        cardPixels += under != getbkcolor(g_frameImage);
      }
    EXPECT_GT(cardPixels, (right - left) * (bottom - top) / 2) << "the card is not under the band";
    putimage_alphablend(&expected, &band, 0, 0, 175);
    int over = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) over += Pixel(x, y) != expected.row(y - top)[x - left];
    EXPECT_EQ(over, 0) << "card pixels drawn over the band";
  }
  int slot_ = 0;
};

// The card grown by typing while it has the caret, zoomed out and back by
// the tool bar, the timeline opened again after it, the relation explorer
// opened over it and closed, another skin: the band always lies over the
// card, and the window shows the frame composed whole.
TEST_F(LargeCardUnderStripTest, TheBandStaysOverTheCardThroughTheUsualSteps) {
  Frames(3);
  ASSERT_NE(g_caseViews[slot_], nullptr);
  ASSERT_NO_FATAL_FAILURE(ExpectCardBeneathTheBand("started"));
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"typing in the body",
       [&] {
         CCaseView& card = *g_caseViews[slot_];
         card.record->page = kPageBody;
         LayoutCaseBody(card, -1);
         Frames();
         Click(card.bodyOriginX + 3, card.bodyOriginY + 3);
         ASSERT_EQ(Input().focusRegion, kRegionCardBase + slot_);
         for (int i = 0; i < 30; ++i) {
           input::Char(static_cast<uint8_t>('a' + i % 26));
           input::Char('\r');
           Frames();
         }
         Frames(3);
       }},
      {"zoomed out and back",
       [&] {
         const CToolBar& bar = *g_toolBar;
         Click(bar.zoomOut.x + 9, bar.zoomOut.y + 10);
         Frames(12);
         ASSERT_EQ(g_boardZoom.load(), 2.0f);
         Click(bar.zoomIn.x + 9, bar.zoomIn.y + 10);
         Frames(12);
         ASSERT_EQ(g_boardZoom.load(), 1.0f);
       }},
      {"timeline closed and opened again",
       [&] {
         input::Char(20);  // Ctrl+T
         Frames();
         ASSERT_LT(FindOpenPanel(TIMELINE), 0);
         input::Char(20);
         Frames(2);
       }},
      {"explorer opened and closed",
       [&] {
         OpenExplorerForCase(g_caseViews[slot_]->ref);
         Frames(5);
         ASSERT_TRUE(ExplorerIsOpen());
         input::KeyDown(VK_ESCAPE);
         input::Char(27);
         Frames();
         input::KeyUp(VK_ESCAPE);
         Frames(3);
         ASSERT_FALSE(ExplorerIsOpen());
       }},
      {"stars skin",
       [&] {
         SetSkin(SKIN_STARS);
         Frames(3);
       }},
  };
  for (const auto& [name, act] : steps) {
    ASSERT_NO_FATAL_FAILURE(act()) << name;
    ASSERT_NO_FATAL_FAILURE(ExpectCardBeneathTheBand(name));
  }
  SaveFrame("timeline_over_large_card.png");
}

}  // namespace
