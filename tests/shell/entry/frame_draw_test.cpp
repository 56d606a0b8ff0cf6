// The frame composition, checked by pixel probes: grid, axes, rulers,
// frame border, the grip-drag and close frames, the order of the layers and
// the backdrop's blur.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/cards/case_view_tables.h"
#include "board/cases/link_drag.h"
#include "board/panels/board_manager.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "board/state/explorer_state.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "main_view_fixture.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_set.h"
#include "shell/view/board_grid.h"

namespace {

class FrameDrawTest : public MainViewTest {
 protected:
  void PrepareHeader() override { HideSidePanels(); }
  void SetUp() override {
    MainViewTest::SetUp();
    g_boardView = {};
    g_boardZoom = 1;
    Input().dragRegion = kDragNone;
  }
  void TearDown() override {
    Input().dragRegion = kDragNone;
    Input().ctrlHeld = 0;
    MainViewTest::TearDown();
  }
};

TEST_F(FrameDrawTest, GridAndAxesFollowTheOriginAndZoom) {
  SetOption(OptionSwitch::GRID_AND_RULER, true);
  SetOption(OptionSwitch::GLOBAL_COORDINATES, true);
  const color_t grid = GridLineColour(SKIN_WHITE), axes = GridAxesColour(SKIN_WHITE);
  g_boardView.originX = 130;
  g_boardView.originY = -40;
  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(430, 700), grid);      // 130 % 100 = 30, then every 100
  EXPECT_EQ(Pixel(130, 700), axes);      // the y axis over the grid
  EXPECT_EQ(Pixel(480, 700), SkinBackgroundColour(SKIN_WHITE));
  EXPECT_EQ(Pixel(700, 325), grid);      // 65 + (-40 % 100) = 25, then 125, 225...
  EXPECT_EQ(Pixel(700, 326), SkinBackgroundColour(SKIN_WHITE));

  // Zoom 2: lines 50 apart, the first at -130 % 50 = -30, so x = 20, 70...
  g_boardZoom = 2;
  g_boardView.originX = -130;
  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(1470, 700), grid);
  EXPECT_EQ(Pixel(1495, 700), SkinBackgroundColour(SKIN_WHITE));

  // Without the grid option: axes alone.
  SetOption(OptionSwitch::GRID_AND_RULER, false);
  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(1470, 700), SkinBackgroundColour(SKIN_WHITE));
  EXPECT_EQ(Pixel(-130 + 0 + 1600, 700), SkinBackgroundColour(SKIN_WHITE));
  EXPECT_EQ(Pixel(700, -40 + 65 + 200), SkinBackgroundColour(SKIN_WHITE));  // below the tool bar
}

TEST_F(FrameDrawTest, RulersAlongTheEdges) {
  SetOption(OptionSwitch::GRID_AND_RULER, true);
  g_boardView.originX = 300;
  g_boardView.originY = 200;
  ASSERT_EQ(Compose(), 0);
  const color_t ticks = RulerTickColour(SKIN_WHITE), ground = RulerBackgroundColour(SKIN_WHITE);
  // The top ruler's zero mark at origin x, its ticks 10 pixels apart.
  EXPECT_EQ(Pixel(300, 133), ticks);
  EXPECT_EQ(Pixel(310, 153), ticks);
  EXPECT_EQ(Pixel(305, 153), ground);
  EXPECT_EQ(Pixel(400, 133), ticks);  // the 100 mark
  // The left ruler's zero mark at origin y + 30.
  EXPECT_EQ(Pixel(3, 230), ticks);
  EXPECT_EQ(Pixel(3, 330), ticks);
  EXPECT_EQ(Pixel(3, 335), ground);
  // WHITE draws a line along the rulers' inner edges.
  EXPECT_EQ(Pixel(800, 155), 0xFFD0D1D2u);
  EXPECT_EQ(Pixel(25, 600), 0xFFD0D1D2u);

  SetOption(OptionSwitch::GRID_AND_RULER, false);
  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(400, 133), SkinBackgroundColour(SKIN_WHITE));
}

// The open panels are drawn from the back of the stack to its front: where
// the search panel lies over the board manager, the frame shows the one in
// front as it looks alone. Another frame than the first shows no board
// manager; the explorer open beneath changes none of this.
TEST_F(FrameDrawTest, PanelsBackToFront) {
  ASSERT_NE(g_boardManager, nullptr);
  ASSERT_NE(g_searchPanel, nullptr);
  const PanelRecord manager = g_panelTable[BOARD_MANAGER];
  g_searchPanel->MoveTo(manager.x0 + 60, manager.y0 + 60);
  OpenPanel(SEARCH);
  OpenPanel(BOARD_MANAGER);
  const PanelRecord search = g_panelTable[SEARCH];
  // Inside both, clear of the search panel's rounded corners.
  const int left = search.x0 + 20, top = search.y0 + 20;
  const int right = std::min(manager.x1, search.x1) - 20, bottom = std::min(manager.y1, search.y1) - 20;
  ASSERT_LT(left, right);
  ASSERT_LT(top, bottom);
  const auto overlap = [&](std::initializer_list<int32_t> frontToBack) {
    while (g_openPanels.count > 0) ClosePanel(g_openPanels.ids[0]);
    for (int32_t id : frontToBack) OpenPanel(id);
    EXPECT_EQ(Compose(), 0);
    std::vector<color_t> pixels;
    for (int y = top; y < bottom; y += 3)
      for (int x = left; x < right; x += 3) pixels.push_back(Pixel(x, y));
    return pixels;
  };
  const std::vector<color_t> searchAlone = overlap({SEARCH});
  const std::vector<color_t> managerAlone = overlap({BOARD_MANAGER});
  const std::vector<color_t> nothing = overlap({});
  ASSERT_NE(searchAlone, managerAlone);
  ASSERT_NE(managerAlone, nothing);
  EXPECT_EQ(overlap({SEARCH, BOARD_MANAGER}), searchAlone);
  EXPECT_EQ(overlap({BOARD_MANAGER, SEARCH}), managerAlone);

  g_currentFrame = 1;
  Input().ctrlHeld = 1;
  g_explorerState = 0;
  const std::vector<color_t> otherFrame = overlap({});
  EXPECT_EQ(overlap({BOARD_MANAGER}), otherFrame);
  EXPECT_EQ(overlap({BOARD_MANAGER, SEARCH}), overlap({SEARCH}));
  g_currentFrame = 0;
  g_explorerState = -1;
}

// The layers drawn straight into the frame keep their order: the popup
// menu over the tool bar (the top bar's menu opens across it), a running
// link drag's line over the menu.
class FrameDrawCardTest : public FrameDrawTest {
 protected:
  void PrepareHeader() override {
    FrameDrawTest::PrepareHeader();
    slot_ = AddCase("甲", 100, 300);
  }
  void TearDown() override {
    CancelLinkDrag();
    FrameDrawTest::TearDown();
  }
  int slot_ = 0;
};

TEST_F(FrameDrawCardTest, MenuOverTheToolBarAndTheLinkDragOverTheMenu) {
  const color_t toolBarEdge = 0xFFE1E5E5u, dragLine = 0xFF5300A6u;
  ASSERT_NE(g_autoMenu, nullptr);
  g_autoMenu->Build(REGION_TOP_BAR, 700, 40, -1);
  ASSERT_TRUE(AutoMenuShown());
  const CAutoMenu& menu = *g_autoMenu;
  ASSERT_LT(menu.top, 65);
  ASSERT_GT(menu.bottom, 65);
  const auto countInMenu = [&](color_t colour) {
    int n = 0;
    for (int y = menu.top + 2; y < menu.bottom - 2; ++y)
      for (int x = menu.left + 2; x < menu.right - 2; ++x) n += Pixel(x, y) == colour ? 1 : 0;
    return n;
  };
  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(menu.right + 20, 65), toolBarEdge);
  int edgeShown = 0;
  for (int x = menu.left + 2; x < menu.right - 2; ++x) edgeShown += Pixel(x, 65) == toolBarEdge ? 1 : 0;
  EXPECT_EQ(edgeShown, 0);
  ASSERT_EQ(countInMenu(dragLine), 0);

  Input().hoverRegion = REGION_TOP_BAR;
  Input().mouseX = (menu.left + menu.right) / 2;
  Input().mouseY = (menu.top + menu.bottom) / 2;
  BeginLinkDrag(kDragFromCard, g_caseViews[slot_]->ref, 300, 600);
  ASSERT_EQ(Compose(), 0);
  EXPECT_GT(countInMenu(dragLine), 0);
  g_autoMenu->Close(Input());
}

// Released over the close button, the frame ends before its last layers:
// no frame border is drawn.
TEST_F(FrameDrawTest, CloseButtonReleasedEndsTheFrame) {
  const color_t border = 0xFFD0D1D2u;
  g_closeRequested = -1;
  g_mainView->lastMouse.msg = mouse_msg_move;
  EXPECT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(0, 500), border);
  g_mainView->lastMouse.msg = mouse_msg_up;
  g_mainView->lastMouse.flags = mouse_flag_left;
  g_mainView->lastMouse.x = g_topBar->closeButton.x + 20;  // over the button
  g_mainView->lastMouse.y = 10;
  EXPECT_EQ(Compose(), -1);
  EXPECT_EQ(Pixel(0, 500), SkinBackgroundColour(SKIN_WHITE));  // the rest of the frame is not drawn
  g_closeRequested = 0;
  EXPECT_EQ(Compose(), 0);
}

TEST_F(FrameDrawTest, GripDragShowsTheSizeOnly) {
  SetOption(OptionSwitch::GRID_AND_RULER, true);
  const color_t toolBarEdge = 0xFFE1E5E5u;
  ASSERT_EQ(Compose(), 0);
  ASSERT_EQ(Pixel(800, 65), toolBarEdge);
  Input().dragRegion = kDragGrip;
  ASSERT_EQ(Compose(), 0);
  EXPECT_NE(Pixel(800, 65), toolBarEdge);  // no tool bar
  EXPECT_EQ(Pixel(0, 500), 0xFFCAC9CDu);      // the window's outline
  EXPECT_EQ(Pixel(kWidth - 1, 500), 0xFFCAC9CDu);
  EXPECT_EQ(Pixel(405, 140), SkinBackgroundColour(SKIN_WHITE));  // no ruler
  int black = 0;
  for (int y = 400; y < 500; ++y)
    for (int x = 650; x < 950; ++x)
      if (Pixel(x, y) == 0xFF000000u) ++black;
  EXPECT_GT(black, 100);  // "1600 x 900"
}

TEST_F(FrameDrawTest, FrameBorderOnlyWhenTheWindowKeepsItsPlace) {
  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(0, 500), 0xFFD0D1D2u);
  EXPECT_EQ(Pixel(800, kHeight - 1), 0xFFD0D1D2u);
  g_window.keepPosition = 0;
  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(0, 500), SkinBackgroundColour(SKIN_WHITE));
  g_window.keepPosition = -1;
}

// The explorer's frames copy the backdrop dimmed over the cleared frame,
// made once: a new picture, its blur over the following frames, another
// ground or alpha (a new skin) each show in that copy.
TEST_F(FrameDrawTest, TheExplorersDimmedBackdropFollowsTheBackdrop) {
  SetOption(OptionSwitch::GRID_AND_RULER, true);  // lines, which the blur spreads
  const auto blended = [](color_t ground, int alpha) {
    PCIMAGE backdrop = g_mainView->backdrop;
    IMAGE made(backdrop->width(), backdrop->height());
    std::fill_n(made.pixels(), static_cast<size_t>(made.width()) * made.height(), ground);
    putimage_alphablend(&made, backdrop, 0, 0, alpha);
    return std::vector<color_t>(made.pixels(), made.pixels() + static_cast<size_t>(made.width()) * made.height());
  };
  const auto copied = [](color_t ground, int alpha) {
    PCIMAGE shown = ExplorerBackdropOver(ground, alpha);
    if (!shown) return std::vector<color_t>{};
    return std::vector<color_t>(shown->pixels(), shown->pixels() + static_cast<size_t>(shown->width()) * shown->height());
  };
  RefreshBoardBackdrop();
  const std::vector<color_t> first = blended(0xFF000000, 160);
  EXPECT_TRUE(copied(0xFF000000, 160) == first);
  BlurBackdropStep(/*explorer=*/false);
  ASSERT_FALSE(blended(0xFF000000, 160) == first);
  EXPECT_TRUE(copied(0xFF000000, 160) == blended(0xFF000000, 160));
  EXPECT_TRUE(copied(0xFFE5E6E7, 95) == blended(0xFFE5E6E7, 95));
  RefreshBoardBackdrop();  // a new picture, painted unblurred again
  EXPECT_TRUE(copied(0xFFE5E6E7, 95) == blended(0xFFE5E6E7, 95));
}

TEST_F(FrameDrawTest, BackdropBlursOverThirtyFramesUnderTheDepthEffect) {
  // No problems: the start-up picture, already blurred.
  const uint32_t problems = g_problemTable.root.count;
  g_problemTable.root.count = 0;
  g_mainView->PaintProblemBackdrop();
  g_problemTable.root.count = problems;
  ASSERT_NE(g_mainView->backdrop, nullptr);
  EXPECT_EQ(g_backdropBlurCount, kBackdropBlurDone);
  const color_t ring = getpixel(kWidth / 2 + 3 + 100, kHeight / 2 + 3, g_mainView->backdrop);
  EXPECT_NE(ring, SkinBackgroundColour(SKIN_WHITE));
  EXPECT_GT((ring >> 16) & 0xFF, ring & 0xFF);  // yellowish

  RefreshBoardBackdrop();
  EXPECT_EQ(g_backdropBlurCount, 0);
  putpixel(400, 400, 0xFF000000, g_mainView->backdrop);
  SetOption(OptionSwitch::DEPTH_EFFECT, true);
  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(g_backdropBlurCount, 1);
  // Blended at alpha 95 over the board: the black dot, blurred once.
  EXPECT_NE(Pixel(400, 400), SkinBackgroundColour(SKIN_WHITE));
  for (int i = 0; i < 40; ++i) Compose();
  EXPECT_EQ(g_backdropBlurCount, 30);

  // With the explorer open the board's picture is not taken.
  g_explorerState = 0;
  RefreshBoardBackdrop();
  EXPECT_EQ(g_backdropBlurCount, kBackdropBlurDone);
  g_explorerState = -1;
}

// The board's backdrop is the board as the frame shows it (the explorer
// opens over this picture): a card and the timeline strip look the same in
// both. Taking it leaves the frame and the strip's scroll and pulse alone.
class BoardBackdropTest : public FrameDrawTest {
 protected:
  void PrepareHeader() override {
    FrameDrawTest::PrepareHeader();
    AddCase("甲", 500, 250);
  }
};

TEST_F(BoardBackdropTest, HoldsTheCardsAndTheTimelineAsTheFrameShowsThem) {
  SetOption(OptionSwitch::GRID_AND_RULER, true);
  ASSERT_NO_FATAL_FAILURE(ReopenWorkspace());  // the load puts the new case on the timeline
  ASSERT_EQ(Compose(), 0);
  const CCaseView* card = g_caseViews[g_caseViewOrder[0]];
  ASSERT_NE(card, nullptr);
  OpenPanel(TIMELINE);
  OpenPanelInFront(Input(), TIMELINE);
  TimelineSelectCase(card->ref);
  const CTimelinePanel& strip = *g_timelinePanel;
  for (int i = 0; i < 60 && strip.animStepsLeft > 0; ++i) ASSERT_EQ(Compose(), 0);
  ASSERT_EQ(Compose(), 0);
  ASSERT_EQ(strip.animStepsLeft, 0);
  ASSERT_GE(strip.selectedEntry, 0);
  const std::vector<color_t> frame(g_frameImage->pixels(),
                                   g_frameImage->pixels() + static_cast<size_t>(kWidth) * kHeight);
  const int scroll = strip.scroll, pulse = strip.pulseAlpha;

  RefreshBoardBackdrop();
  PCIMAGE backdrop = g_mainView->backdrop;
  ASSERT_NE(backdrop, nullptr);
  SaveFrame("board_backdrop_frame.png");
  EXPECT_EQ(savepng(backdrop, ShotPath("board_backdrop.png").c_str()), 0);
  // Pixels of [x0, x1) x [y0, y1) where the backdrop differs from the frame.
  const auto differing = [backdrop](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += getpixel(x, y, backdrop) != Pixel(x, y);
    return n;
  };
  EXPECT_EQ(differing(card->x, card->y, card->x + card->width, card->y + card->height), 0);
  // The strip inside the window's one-pixel border, to well before its grip.
  EXPECT_EQ(differing(strip.x0 + 1, strip.y0, strip.x0 + strip.width - 100, strip.y0 + strip.height - 1), 0);
  EXPECT_TRUE(std::equal(frame.begin(), frame.end(), g_frameImage->pixels()));
  EXPECT_EQ(strip.scroll, scroll);
  EXPECT_EQ(strip.pulseAlpha, pulse);
}

// Skin 0 names images the set does not hold (the top bar's BLACK_ buttons):
// they stay blank and draw nothing.
TEST_F(FrameDrawTest, ImagesTheSetLacksDrawNothing) {
  SetOption(OptionSwitch::GRID_AND_RULER, true);
  SetSkin(SKIN_BLACK);
  EXPECT_EQ(g_appliedSkin, SKIN_BLACK);
  EXPECT_EQ(getwidth(g_topBar->closeImages[0]), 1);
  EXPECT_EQ(getwidth(g_topBar->minimiseImages[0]), 1);
  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(300, 10), 0xFF080A07u);            // the top bar's own colour
  EXPECT_EQ(Pixel(kWidth - 20, 10), 0xFF080A07u);    // no close button drawn
  EXPECT_EQ(Pixel(kWidth - 160, 10), 0xFF080A07u);   // no minimise button
}

TEST_F(FrameDrawTest, ScreenshotsOfBothSkins) {
  SetOption(OptionSwitch::GRID_AND_RULER, true);
  SetOption(OptionSwitch::GLOBAL_COORDINATES, true);
  g_windowCaption[0] = 0;
  SetWindowCaption("项目白板");
  g_boardView.originX = 400;
  g_boardView.originY = 250;
  ASSERT_EQ(Compose(), 0);
  SaveFrame("main_frame_white.png");
  SetSkin(SKIN_STARS);
  ASSERT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(950, 740), SkinBackgroundColour(SKIN_STARS));
  SaveFrame("main_frame_stars.png");
}

}  // namespace
