// The main view: what its construction restores, what its teardown stores
// (its long-press thread ended first), its two resizes, the skin switch and
// panning.
#include <utility>
#include <vector>

#include "analysis/explorer.h"
#include "assistant/ask_panel.h"
#include "assistant/assistant_window.h"
#include "assistant/report_panel.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/panels/right_bar.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/peer_list_panel.h"
#include "main_view_fixture.h"
#include "platform/canvas_window.h"
#include "shell/commands/hover_dwell.h"
#include "shell/input/mouse_state.h"
#include "shell/bars/about_panel.h"
#include "shell/bars/case_action_bar.h"
#include "shell/bars/left_bar.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/bars/update_notice.h"
#include "shell/commands/auto_menu.h"
#include "shell/input/input_routing.h"
#include "shell/view/board_grid.h"
#include "shell/view/board_pan.h"

namespace {

class LockedWorkspaceTest : public MainViewTest {
 protected:
  void PrepareHeader() override {
    GbkCopyToField(g_workspaceHeader.viewLockPassword, 32, "暗号");
    g_workspaceHeader.boardManagerShown = 0x02;
    g_workspaceHeader.rightBarShown = 0xFE;
    g_workspaceHeader.searchShown = 0x03;
    g_workspaceHeader.peerListShown = 0x01;
  }
};

TEST_F(LockedWorkspaceTest, OpensLockedWithThePromptAndOnlyBitZeroOfThePanelBytes) {
  EXPECT_EQ(Input().viewLocked, 1);
  ASSERT_NE(g_newBox, nullptr);
  EXPECT_EQ(g_newBoxType.load(), BOX_UNLOCK);
  EXPECT_EQ(PanelIsOpen(BOARD_MANAGER), 0);
  EXPECT_EQ(PanelIsOpen(RIGHT_BAR), 0);
  EXPECT_EQ(PanelIsOpen(SEARCH), 1);
  EXPECT_EQ(PanelIsOpen(PEER_LIST), 1);
  EXPECT_EQ(PanelIsOpen(TIMELINE), 1);
  EXPECT_GE(FindOpenPanel(TIMELINE), 0);

  // The locked screen: the dark background, the clock, the unlock box, the
  // top bar without its lock button and tabs.
  EXPECT_EQ(Compose(), 0);
  int boxPixels = 0, area = 0;
  for (int y = g_newBox->y0; y < g_newBox->y1; y += 2)
    for (int x = g_newBox->x0; x < g_newBox->x1; x += 2, ++area)
      if (Pixel(x, y) != 0xFF161418u) ++boxPixels;
  ASSERT_GT(area, 0);
  EXPECT_GT(boxPixels, area / 2);
  EXPECT_EQ(Pixel(800, 600), 0xFF161418u);
  int bright = 0;
  for (int y = 110; y < 280; ++y)
    for (int x = 50; x < 400; ++x)
      if (Pixel(x, y) == 0xFFFCFCFCu) ++bright;
  EXPECT_GT(bright, 200);
  EXPECT_EQ(Pixel(300, 10), TopBarColour(SKIN_WHITE));
  EXPECT_EQ(Pixel(kWidth - 238 + 13, 10), TopBarColour(SKIN_WHITE));  // no lock button
  SaveFrame("locked_view.png");
}

TEST_F(MainViewTest, StartBoardIsALiveBoardOfFrameZero) {
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  ASSERT_EQ(CreateBoard("第二", &key, -1, 0).status, kBoardOk);
  const int second = static_cast<int>(g_frameTable[0].header.boardCount) - 1;
  struct Case {
    int32_t stored, shown;
  };
  for (const Case& c : {Case{second, second}, Case{7, 0}, Case{-3, 0}, Case{1000, 0}}) {
    delete g_mainView;
    g_mainView = nullptr;
    g_workspaceHeader.exitBoard = c.stored;
    g_mainView = new CMainView(kWidth, kHeight);
    EXPECT_EQ(g_boardOfFrame[0], c.shown) << c.stored;
    EXPECT_EQ(g_currentFrame, 0);
  }
}

TEST_F(MainViewTest, TeardownStoresFrameZerosBoard) {
  g_boardOfFrame[0] = 1;
  g_currentFrame = 1;
  g_boardOfFrame[1] = 2;
  delete g_mainView;
  g_mainView = nullptr;
  EXPECT_EQ(g_frameImage, nullptr);
  ReopenWorkspaceHeader();
  EXPECT_EQ(g_workspaceHeader.exitBoard, 1);
  EXPECT_EQ(g_workspaceHeader.exitFrame, 0);
  EXPECT_EQ(g_workspaceHeader.exitMark28, 0);
  EXPECT_EQ(g_workspaceHeader.exitMark32, 4);
  EXPECT_EQ(g_workspaceHeader.exitMark36, 1);
  g_currentFrame = 0;
  g_boardOfFrame[0] = 0;
  g_mainView = new CMainView(kWidth, kHeight);
}

TEST_F(MainViewTest, FirstNoteOnlyForANewWorkspace) {
  const auto notes = [] { return g_frameTable[0].boards[0]->caseCount; };
  ASSERT_EQ(notes(), 0u);
  delete g_mainView;
  g_mainView = nullptr;
  g_newWorkspace = 1;
  g_mainView = new CMainView(kWidth, kHeight);
  ASSERT_EQ(notes(), 1u);
  const CaseRecord* first = GetCaseRecord(NodeRef{0, 0, 0, 0});
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->title, "第一个便签");
  EXPECT_EQ(first->ownKey.kind, kKindCaseNote);
  // The view being built takes the new note's focus itself: it is not yet
  // the published view that the board's focus hook reaches.
  EXPECT_EQ(g_mainView->input.focusRegion, kRegionCardBase);
  EXPECT_EQ(g_newWorkspace.load(), 0);
  delete g_mainView;
  g_mainView = nullptr;
  g_mainView = new CMainView(kWidth, kHeight);
  EXPECT_EQ(notes(), 1u);
}

// The long press's thread reads the view's mouse state, so it has ended
// when the view's delete returns: resting between presses, or timing one.
TEST_F(MainViewTest, DeletingTheViewEndsItsLongPressThread) {
  const int32_t before = CHoverDwell::ThreadsRunning();
  for (MouseState mouse : {MouseState::IDLE, MouseState::LEFT_PRESSED}) {
    SCOPED_TRACE(static_cast<int>(mouse));
    CHoverDwell& dwell = g_mainView->hoverDwell;
    dwell.Start();
    dwell.Start();  // one thread per view
    EXPECT_EQ(CHoverDwell::ThreadsRunning(), before + 1);
    // Stopped (as the program's shutdown does first) and started again.
    dwell.Stop();
    EXPECT_EQ(CHoverDwell::ThreadsRunning(), before);
    dwell.Start();
    g_mainView->mouseState = mouse;
    dwell.WakeHoverDwell();
    delete g_mainView;
    g_mainView = nullptr;
    EXPECT_EQ(CHoverDwell::ThreadsRunning(), before);
    g_mainView = new CMainView(kWidth, kHeight);
  }
}

TEST_F(MainViewTest, StatusDots) {
  const color_t colours[4] = {0xFF626262, 0xFF22B14C, 0xFFB9001C, 0xFFC4BA00};
  for (int s = 0; s < 4; ++s) {
    ASSERT_NE(g_statusDotImages[s], nullptr);
    EXPECT_EQ(getwidth(g_statusDotImages[s]), 10);
    EXPECT_EQ(getpixel(5, 5, g_statusDotImages[s]), colours[s]);
    EXPECT_EQ(getpixel(0, 0, g_statusDotImages[s]), 0xFF000000u);
  }
  EXPECT_EQ(getpixel(5, 5, g_accentDotImage), 0xFF5300A6u);
}

TEST_F(MainViewTest, ResizeAndRelayout) {
  // The panels' layout puts the right bar back at the window's edge.
  ASSERT_NE(g_rightBar, nullptr);
  g_rightBar->x = 0;
  // A mark in the ruler shows whether the resize rebuilt it.
  putpixel(5, 5, 0xFF123456, g_mainView->rulerV);

  ResizeMainView(1200, 700);
  EXPECT_EQ(getwidth(g_frameImage), 1200);
  EXPECT_EQ(getheight(g_frameImage), 701);
  EXPECT_EQ(g_resizeGrip.x, 1184);
  EXPECT_EQ(g_resizeGrip.y, 684);
  EXPECT_EQ(getwidth(g_mainView->fullCache), 1200);
  EXPECT_EQ(getheight(g_mainView->stripCache), 32);
  EXPECT_EQ(getpixel(600, 10, g_mainView->stripCache), 0xFF161418u);
  EXPECT_EQ(getwidth(g_topBar->background), 1200);
  EXPECT_EQ(g_topBar->closeButton.x, 1155);
  EXPECT_EQ(g_rightBar->x, kWidth - g_rightBar->width);  // the panels laid out
  g_rightBar->x = 0;
  EXPECT_EQ(getpixel(5, 5, g_mainView->rulerV), 0xFF123456u);  // not rebuilt
  EXPECT_EQ(gettarget(), g_frameImage);

  RelayoutMainView(1000, 600);
  EXPECT_EQ(getwidth(g_frameImage), 1000);
  EXPECT_EQ(getheight(g_frameImage), 600);
  EXPECT_EQ(g_resizeGrip.x, 984);
  EXPECT_EQ(g_mainView->boardTop, 65);
  EXPECT_EQ(g_rightBar->x, 0);  // no panel laid out
  EXPECT_EQ(getwidth(g_topBar->background), 1200);
}

TEST_F(MainViewTest, SkinSwitch) {
  // The panels' layout puts the right bar back at the window's edge; the
  // peer list, open, shows its look's background.
  ASSERT_NE(g_rightBar, nullptr);
  ASSERT_NE(g_peerListPanel, nullptr);
  g_rightBar->x = 0;
  OpenPanel(PEER_LIST);
  const auto peerListGround = [] {
    EXPECT_EQ(Compose(), 0);
    return Pixel(g_peerListPanel->x + 4, g_peerListPanel->y + g_peerListPanel->h - 4);
  };
  ASSERT_EQ(peerListGround(), 0xFFFFFFFFu);
  putpixel(5, 5, 0xFF123456, g_mainView->rulerV);
  ASSERT_EQ(g_workspaceHeader.skin, SKIN_WHITE);

  // The same skin, a skin out of range, or a board still loading: no
  // rebuild; the frame's background follows only a real skin value.
  SetSkin(SKIN_WHITE);
  SetSkin(4);
  SetBoardLoadProgress(60.0f);
  SetSkin(SKIN_STARS);
  EXPECT_EQ(getbkcolor(g_frameImage), SkinBackgroundColour(SKIN_STARS));
  SetBoardLoadProgress(100.0f);
  EXPECT_EQ(g_rightBar->x, 0);  // no panel laid out
  EXPECT_EQ(g_workspaceHeader.skin, SKIN_WHITE);

  SetSkin(SKIN_STARS);
  EXPECT_EQ(g_rightBar->x, kWidth - g_rightBar->width);
  EXPECT_EQ(peerListGround(), SkinBackgroundColour(SKIN_STARS));  // laid out as a skin change
  EXPECT_EQ(g_appliedSkin, SKIN_STARS);
  EXPECT_NE(getpixel(5, 5, g_mainView->rulerV), 0xFF123456u);  // rebuilt in the new colours
  EXPECT_EQ(getpixel(12, 1, g_mainView->rulerV), RulerBackgroundColour(SKIN_STARS));
  EXPECT_EQ(Compose(), 0);
  EXPECT_EQ(Pixel(300, 10), 0xFF2D393Eu);
  EXPECT_EQ(Pixel(kWidth - 1, 500), 0xFF0D1B22u);  // the frame border

  ReopenWorkspaceHeader();
  EXPECT_EQ(g_workspaceHeader.skin, SKIN_STARS);
}

TEST_F(MainViewTest, PanStopsAtTheBounds) {
  struct Case {
    int windowW, windowH, fromX, fromY, dx, dy, toX, toY;
  };
  const Case cases[] = {
      {1200, 800, 3800, 0, 100, 0, 3865, 0},
      {1200, 800, 3800, 0, -9000, 0, 1200 - 3865, 0},
      {1200, 800, 0, 2100, 0, 200, 0, 2185},
      {1200, 800, 0, 0, 0, -5000, 0, 800 - 2185},
      {1200, 800, 120, -40, -120, 40, 0, 0},  // Ctrl+R's pan home
      {1200, 800, 5000, 5000, 0, 0, 3865, 2185},  // (0, 0) re-applies the bounds
  };
  for (const Case& c : cases) {
    g_window.width = c.windowW;
    g_window.height = c.windowH;
    g_boardView.originX = c.fromX;
    g_boardView.originY = c.fromY;
    g_mainView->PanBoard(c.dx, c.dy);
    EXPECT_EQ(g_boardView.originX, c.toX) << c.fromX << "+" << c.dx;
    EXPECT_EQ(g_boardView.originY, c.toY) << c.fromY << "+" << c.dy;
  }
  g_window.width = kWidth;
  g_window.height = kHeight;
  g_boardView = {};
}

// What the mouse did belongs to the view it did it in: a right press on one
// view leaves a second view's press, buttons and mouse state alone, and a
// right-drag pan ends at its own view's press origin even after the other
// view pressed with the board panned elsewhere.
TEST_F(MainViewTest, TwoViewsKeepTheirOwnPresses) {
  CMainView& first = *g_mainView;
  PIMAGE firstFrame = g_frameImage;
  {
    CMainView second(kWidth, kHeight);
    input::Reset();
    const auto rightButton = [](CMainView& view, int x, int y, bool down) {
      input::MouseButton(x, y, mouse_flag_right, down);
      DispatchMouse(view);
    };
    ASSERT_EQ(g_boardView.originX, 0);
    rightButton(first, 1200, 700, true);
    EXPECT_EQ(first.mouseState.load(), MouseState::RIGHT_PRESSED);
    EXPECT_EQ(first.input.rightDown, 1);
    EXPECT_EQ(first.rightPressX, 1200);
    EXPECT_EQ(second.mouseState.load(), MouseState::IDLE);
    EXPECT_EQ(second.input.rightDown, 0);
    EXPECT_EQ(second.rightPressX, 0);

    first.PanBoard(40, 30);
    rightButton(second, 1100, 600, true);
    EXPECT_EQ(second.panPressOriginX, 40);
    EXPECT_EQ(first.panPressOriginX, 0);
    EXPECT_EQ(first.rightPressX, 1200);

    // The first view's right drag ends: the board goes back to where that
    // view's press found it.
    first.mouseState = MouseState::RIGHT_PANNING;
    rightButton(first, 1250, 720, false);
    EXPECT_EQ(g_boardView.originX, 0);
    EXPECT_EQ(g_boardView.originY, 0);
    EXPECT_EQ(first.input.rightDown, 0);
    EXPECT_EQ(second.input.rightDown, 1);
    EXPECT_EQ(second.mouseState.load(), MouseState::RIGHT_PRESSED);
    input::Reset();
  }
  // The second view's teardown freed the frame image it made; the first
  // view draws into its own again.
  g_frameImage = firstFrame;
  SetFrameImage(firstFrame);
}

// The reset between two tests lets go of every piece the view made, whoever
// made it, and leaves no panel open: a piece left behind would be the next
// view's to replace, a panel left open the next test's toggle to close.
TEST_F(MainViewTest, TheShellResetFreesEveryPieceAndClosesEveryPanel) {
  OpenPanel(ABOUT);
  ResetShellFloor();
  const std::vector<std::pair<const char*, const void*>> pieces = {
      {"view", g_mainView},         {"top bar", g_topBar},          {"tool bar", g_toolBar},
      {"left bar", g_leftBar},      {"about", g_aboutPanel},        {"update notice", g_updateNotice},
      {"action bar", g_caseActionBar}, {"right bar", g_rightBar},   {"board manager", g_boardManager},
      {"search", g_searchPanel},    {"navigator", g_navigator},     {"timeline", g_timelinePanel},
      {"assistant", g_assistantWindow}, {"report", g_reportPanel},  {"ask", g_askPanel},
      {"peer list", g_peerListPanel}, {"menu", g_autoMenu},         {"new box", g_newBox},
      {"rename box", g_renameBox},  {"explorer", g_relationExplorer}};
  for (const auto& [name, piece] : pieces) EXPECT_EQ(piece, nullptr) << name;
  EXPECT_EQ(g_openPanels.count, 0);
  EXPECT_EQ(PanelIsOpen(ABOUT), 0);
}

}  // namespace
