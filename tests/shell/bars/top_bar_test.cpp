// The top bar's buttons and tabs: maximise and restore on a given work area,
// the locked view, the close button's release, the menu button and the tabs.
#include <string>
#include <vector>

#include "bars_fixture.h"
#include "board/state/input_state.h"
#include "platform/clock.h"
#include "shell/bars/top_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/commands.h"
#include "shell/entry/frame_loop.h"

namespace {

class TopBarTest : public BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    CreateNewBox();
  }
  void TearDown() override {
    Input().viewLocked = 0;
    FreeNewBox();
    BarsTest::TearDown();
  }
  // Presses the close button, releases the left button at (x, y) and runs
  // three frames; true when the frame loop ended before the third.
  static bool CloseLoopEndsOnReleaseAt(int x, int y) {
    const CTopBar::Point close = g_topBar->closeButton;
    input::MouseMove(close.x + 20, close.y + 10);
    input::MouseButton(close.x + 20, close.y + 10, mouse_flag_left, true);
    Frames(2);  // the second frame's hover step sees the button held
    EXPECT_EQ(g_closeRequested, -1);
    input::MouseMove(x, y);
    input::MouseButton(x, y, mouse_flag_left, false);
    Frames(3);
    return FramesLeftToRun() > 0;
  }
  static void ClickAt(int x, int y) {
    Click([](InputState& input, int px, int py) { TopBarOnMouse(input, 0, px, py); }, x, y);
  }
  static void ClickAt(const CTopBar::Point& at) { ClickAt(at.x + 1, at.y + 1); }
};

TEST_F(TopBarTest, MaximiseFillsTheWorkAreaAndRestoreKeepsTheHeaderSize) {
  headless_window::SetScreen(1920, 1080, ScreenRect{0, 40, 1900, 1060});
  CTopBar& bar = *g_topBar;
  bar.maximised = 0;
  g_window.x = 120;
  g_window.y = 70;
  const uint16_t savedW = g_workspaceHeader.windowWidth, savedH = g_workspaceHeader.windowHeight;
  ClickAt(bar.maximiseButton);
  EXPECT_EQ(bar.maximised, 1);
  EXPECT_EQ(g_window.width, 1900);
  EXPECT_EQ(g_window.height, 1020);
  EXPECT_EQ(g_window.keepPosition, 0);
  EXPECT_EQ(g_appState.load(), RESTART_WINDOW);
  EXPECT_EQ(g_workspaceHeader.windowWidth, savedW);
  EXPECT_EQ(g_workspaceHeader.windowHeight, savedH);
  g_window.x = 0;
  g_window.y = 0;
  // A double click anywhere on the bar acts as the maximise button.
  TopBarDoubleClick();
  EXPECT_EQ(bar.maximised, 0);
  EXPECT_EQ(g_window.x, 120);
  EXPECT_EQ(g_window.y, 70);
  EXPECT_EQ(g_window.width, savedW);
  EXPECT_EQ(g_window.height, savedH);
  EXPECT_EQ(g_window.keepPosition, -1);
  EXPECT_EQ(g_workspaceHeader.windowWidth, savedW);
  g_appState = RUNNING;
}

// Locked: the lock button, the tabs, the menu button and the window-size
// button do nothing; minimise and close keep working.
TEST_F(TopBarTest, LockedViewKeepsOnlyTheWindowButtons) {
  CTopBar& bar = *g_topBar;
  Input().viewLocked = 1;
  ClickAt(bar.lockButton);
  ClickAt(bar.sizeButton);
  ClickAt(bar.menuButton);
  ClickAt(bar.tabs[OPTIONS_TAB].x + 5, bar.tabs[OPTIONS_TAB].y + 5);
  ClickAt(bar.tabs[MANAGE_TAB].x + 5, bar.tabs[MANAGE_TAB].y + 5);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(g_autoMenuVisible, -1);
  EXPECT_EQ(g_newBoxType, -1);
  EXPECT_EQ(bar.currentTab, START_TAB);
  TopBarOnMouse(Input(), 0, bar.menuButton.x + 1, bar.menuButton.y + 1);
  EXPECT_EQ(bar.menuState, 0);
  g_mainWindow = getHWnd();
  ClickAt(bar.minimiseButton);
  EXPECT_TRUE(headless_window::Get().minimized);
  Input().pressX = bar.closeButton.x + 1;  // held after a press on it
  Input().pressY = bar.closeButton.y + 1;
  TopBarOnMouse(Input(), 1, bar.closeButton.x + 1, bar.closeButton.y + 1);
  EXPECT_EQ(g_closeRequested, -1);
  EXPECT_EQ(bar.closeState, 2);
  Shot("top_bar_locked.png");
  g_closeRequested = 0;
}

TEST_F(TopBarTest, MenuButtonAndTabs) {
  CTopBar& bar = *g_topBar;
  Input().hoverRegion = REGION_TOP_BAR;  // the hover pass's answer under the button
  ClickAt(bar.menuButton);
  EXPECT_EQ(g_autoMenuVisible, 0);
  EXPECT_EQ(g_autoMenu->region, REGION_TOP_BAR);
  EXPECT_EQ(g_autoMenu->left, bar.menuButton.x);  // below the button
  EXPECT_EQ(g_autoMenu->top, bar.menuButton.y + 29);
  g_autoMenu->Close(Input());
  ClickAt(bar.tabs[START_TAB].x + 5, bar.tabs[START_TAB].y + 5);
  EXPECT_EQ(bar.currentTab, START_TAB);
  ClickAt(bar.tabs[OPTIONS_TAB].x + 5, bar.tabs[OPTIONS_TAB].y + 5);
  EXPECT_EQ(bar.currentTab, START_TAB);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(g_newBoxType, BOX_OPTIONS);
  CloseNewBox();
  ClickAt(bar.tabs[MANAGE_TAB].x + 5, bar.tabs[MANAGE_TAB].y + 5);
  EXPECT_EQ(bar.currentTab, MANAGE_TAB);
  EXPECT_EQ(g_toolBar->itemX[0], 20);
  // The manage tab's password button: set (3) while none is set.
  Click(ToolBarOnMouse, 40, 90);
  EXPECT_EQ(g_newBoxType, BOX_SET_PASSWORD);
  CloseNewBox();
  ClickAt(bar.lockButton);
  EXPECT_EQ(Input().viewLocked, 1);
  EXPECT_EQ(g_newBoxType, BOX_UNLOCK);
}

// The close button ends the frame loop only when the button goes up over it.
TEST_F(TopBarTest, CloseReleasedOverTheButtonEndsTheLoop) {
  const CTopBar::Point close = g_topBar->closeButton;
  EXPECT_TRUE(CloseLoopEndsOnReleaseAt(close.x + 20, close.y + 10));
}

TEST_F(TopBarTest, CloseReleasedElsewhereCancels) {
  // Below the button, outside the strip the window is dragged by.
  const CTopBar::Point close = g_topBar->closeButton;
  EXPECT_FALSE(CloseLoopEndsOnReleaseAt(close.x + 20, 400));
  EXPECT_EQ(g_closeRequested, 0);
}

// The window follows a drag only when the press fell on the free strip; a
// press on the close button dragged towards the caption moves nothing and,
// released away from the button, does not quit.
TEST_F(TopBarTest, OnlyAPressOnTheFreeStripDragsTheWindow) {
  ManualClock clock;
  const CTopBar::Point close = g_topBar->closeButton;
  struct DragCase {
    int pressX;
    bool moves;
  } cases[] = {{close.x + 20, false}, {g_window.width - 400, true}};
  for (const DragCase& c : cases) {
    g_window.x = 100;
    g_window.y = 50;
    MoveTo(c.pressX, 10);
    Press(c.pressX, 10);
    Frames();
    for (int step = 1; step <= 8; ++step) MoveTo(g_window.width - 420 - 10 * step, 12);
    EXPECT_EQ(Input().dragRegion == kDragWindow, c.moves) << c.pressX;
    EXPECT_EQ(g_window.x != 100, c.moves) << c.pressX;
    input::MouseButton(g_window.width - 500, 12, mouse_flag_left, false);
    Frames(3);
    EXPECT_EQ(FramesLeftToRun(), 0) << c.pressX;  // the loop ran all three
    EXPECT_EQ(Input().dragRegion, kDragNone);
    clock.Advance(1000);  // the next press is no double click
  }
  g_window.x = 0;
  g_window.y = 0;
}

// The tab captions are rendered again in the colours of a new skin and at
// a new window size the buttons follow the right edge with their images.
TEST_F(TopBarTest, ImagesFollowASkinChangeAndANewWindowSize) {
  const CTopBar& bar = *g_topBar;
  const auto tabFill = [&] { return Pixel(bar.tabs[OPTIONS_TAB].x + 2, bar.tabs[OPTIONS_TAB].y + 2); };
  Compose();
  EXPECT_EQ(tabFill(), 0xFFFFFFFFu);
  SetSkin(SKIN_STARS);
  Compose();
  EXPECT_EQ(tabFill(), 0xFF2D393Eu);
  const CTopBar::Point close = bar.closeButton;
  const color_t closeFace = Pixel(close.x + 22, close.y + 14);
  g_window.width = kWidth - 300;
  ResizeMainView(kWidth - 300, kHeight);
  Compose();
  EXPECT_EQ(bar.closeButton.x, kWidth - 300 - 45);
  EXPECT_EQ(Pixel(bar.closeButton.x + 22, bar.closeButton.y + 14), closeFace);
  EXPECT_EQ(tabFill(), 0xFF2D393Eu);
  g_window.width = kWidth;
  ResizeMainView(kWidth, kHeight);
}

// A known update puts the badge on the menu button's corner, in both skins,
// and changes nothing else of the frame.
TEST_F(TopBarTest, AnUpdateBadgeSitsOnTheMenuButton) {
  for (int skin : {SKIN_STARS, SKIN_WHITE}) {
    SetSkin(skin);
    g_updateAvailable = 0;
    Compose();
    const std::vector<color_t> without = FramePixels();
    g_updateAvailable = 1;
    Shot(("top_bar_badge_skin" + std::to_string(skin) + ".png").c_str());
    const int left = g_topBar->menuButton.x + 16, top = g_topBar->menuButton.y + 5;
    const int right = left + getwidth(g_leftBar->badge), bottom = top + getheight(g_leftBar->badge);
    const Changed changed = ChangedSince(without, left, top, right, bottom);
    EXPECT_GT(changed.inside, (right - left) * (bottom - top) / 4) << "skin " << skin;
    EXPECT_EQ(changed.outside, 0) << "skin " << skin;
  }
}

// After the options panel opened from its tab closes, by Esc or a click
// beside it, the tab row shows only the current tab's mark, wherever the
// pointer went from the tab: straight down onto the board, onto the panel,
// or out of the window. Driven through the real frame loop, both skins.
TEST_F(TopBarTest, TheOptionsTabLosesItsHoverUnderlineOnceThePointerLeavesIt) {
  const CTopBar& bar = *g_topBar;
  const int tabX = bar.tabs[OPTIONS_TAB].x + 20, tabY = bar.tabs[OPTIONS_TAB].y + 10;
  const auto tabRow = [] {
    std::vector<color_t> row;
    // The tabs and their underlines (the window's left edge column belongs
    // to the panels that open beside it).
    for (int y = 35; y < 65; ++y)
      for (int x = 1; x < 170; ++x) row.push_back(Pixel(x, y));
    return row;
  };
  struct PathCase {
    const char* name;
    void (*afterOpening)();
  } cases[] = {
      {"Esc on the tab, then down onto the board",
       [] {
         input::Char(27);
         Frames();
         MoveTo(800, 600);
       }},
      {"onto the panel, then Esc",
       [] {
         MoveTo(200, 200);
         input::Char(27);
         Frames();
       }},
      {"out of the window, then Esc",
       [] {
         input::SetPointerInside(false);
         Frames();
         input::Char(27);
         Frames();
       }},
      {"a click beside the panel",
       [] {
         MoveTo(700, 400);
         Press(700, 400);
         Release(700, 400);
       }},
  };
  for (int skin : {SKIN_STARS, SKIN_WHITE}) {
    SetSkin(skin);
    for (const PathCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", skin " + std::to_string(skin));
      input::SetPointerInside(true);
      MoveTo(800, 600);
      Frames();
      Compose();
      const std::vector<color_t> idle = tabRow();
      MoveTo(tabX, tabY);
      Press(tabX, tabY);
      Release(tabX, tabY);
      Frames();
      ASSERT_EQ(g_newBoxType, BOX_OPTIONS);
      c.afterOpening();
      Frames();
      ASSERT_EQ(g_newBoxType, -1);
      EXPECT_EQ(bar.tabHover[OPTIONS_TAB], 0);
      EXPECT_EQ(bar.currentTab, START_TAB);
      Compose();
      EXPECT_TRUE(tabRow() == idle) << "the tab row differs from the one with nothing hovered";
    }
  }
  input::SetPointerInside(true);
}

// Every button of the top bar goes back to its plain look once the pointer
// leaves the window from it (no move inside the window follows): the bar's
// pixels match a frame with nothing hovered. Driven through the real frame
// loop, both skins.
TEST_F(TopBarTest, EveryButtonLosesItsLookOnceThePointerLeavesIt) {
  CTopBar& bar = *g_topBar;
  const auto barPixels = [] {
    std::vector<color_t> row;
    for (int y = 0; y < 65; ++y)
      for (int x = 0; x < getwidth(g_frameImage); ++x) row.push_back(Pixel(x, y));
    return row;
  };
  struct ButtonCase {
    const char* name;
    CTopBar::Point at;
    int32_t* state;
  } buttons[] = {
      {"lock", bar.lockButton, &bar.lockState},       {"minimise", bar.minimiseButton, &bar.minimiseState},
      {"size", bar.sizeButton, &bar.sizeState},       {"maximise", bar.maximiseButton, &bar.maximiseState},
      {"close", bar.closeButton, &bar.closeState},    {"menu", bar.menuButton, &bar.menuState},
  };
  for (int skin : {SKIN_STARS, SKIN_WHITE}) {
    SetSkin(skin);
    for (const ButtonCase& b : buttons) {
      SCOPED_TRACE(std::string(b.name) + ", skin " + std::to_string(skin));
      input::SetPointerInside(true);
      MoveTo(800, 600);
      Frames();
      Compose();
      const std::vector<color_t> idle = barPixels();
      const int32_t plain = *b.state;
      MoveTo(b.at.x + 12, b.at.y + 10);
      Frames(2);  // the hover step sees the bar's region a frame after the move
      ASSERT_NE(*b.state, plain) << "the button does not light under the pointer";
      input::SetPointerInside(false);
      Frames(2);
      EXPECT_EQ(*b.state, plain);
      Compose();
      EXPECT_TRUE(barPixels() == idle) << "the bar differs from the one with nothing hovered";
    }
  }
  input::SetPointerInside(true);
}

// A press on the close button that leaves the window with the button held
// drops the pressed look and keeps the request: released out there, the
// loop runs on as for any release away from the button.
TEST_F(TopBarTest, ThePressedCloseButtonLeavingTheWindowKeepsItsRequestUntilTheRelease) {
  const CTopBar::Point close = g_topBar->closeButton;
  MoveTo(close.x + 20, close.y + 10);
  Press(close.x + 20, close.y + 10);
  Frames();
  ASSERT_EQ(g_topBar->closeState, 2);
  ASSERT_EQ(g_closeRequested, -1);
  input::SetPointerInside(false);
  Frames();
  EXPECT_EQ(g_topBar->closeState, 0);
  EXPECT_EQ(g_closeRequested, -1);
  input::MouseButton(close.x + 20, -30, mouse_flag_left, false);
  Frames(3);
  EXPECT_EQ(FramesLeftToRun(), 0);  // the loop ran all three
  EXPECT_EQ(g_closeRequested, 0);
  input::SetPointerInside(true);
}

}  // namespace
