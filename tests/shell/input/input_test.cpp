// Input routing driven through the headless input queues and the real frame
// loop: keys to their one owner, presses, drags, releases, the wheel, the
// grip and the card's own mouse handling.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/assessment_window.h"
#include "board/body/body_layout.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/panels/panel_stack.h"
#include "board/panels/search_panel.h"
#include "board/state/board_hooks.h"
#include "board/state/explorer_state.h"
#include "board/state/input_state.h"
#include "collab/change_event_builders.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "platform/clock.h"
#include "platform/opener.h"
#include "queued_events.h"
#include "shell/bars/case_action_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/commands.h"
#include "shell/entry/animation_mode.h"
#include "shell/input/input_routing.h"
#include "shell/view/board_pan.h"

namespace {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

class InputTest : public MainViewTest, public FrameSteps {
 protected:
  void PrepareHeader() override {
    HideSidePanels();
    AddCase("甲", 0, 0);
    AddCase("乙", 800, 300);
  }
  void SetUp() override {
    MainViewTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
    Log().clear();
    opener_memory::TakeOpened();
    g_animationMode = ANIM_NONE;
  }
  void TearDown() override {
    input::Reset();
    MainViewTest::TearDown();
  }

  // Press at (x, y), drag by (dx, dy) in two steps and release.
  static void Drag(int x, int y, int dx, int dy) {
    MoveTo(x, y);
    Press(x, y);
    input::MouseMove(x + dx / 2, y + dy / 2);
    Frames();
    input::MouseMove(x + dx, y + dy);
    Frames();
    Release(x + dx, y + dy);
  }
  static void Type(int byte) {
    input::Char(static_cast<uint8_t>(byte));
    Frames();
  }
  static CCaseView* Card(int slot) { return g_caseViews[slot]; }
};

// Who gets a key, by the modal state of the window. The menu, the boxes
// and the card are the real pieces and show where the key landed: the
// empty board's menu runs its 'q' row and closes, a box's field or the
// card's body holds the letter. (The explorer ignores 'q'; ExplorerLoop
// shows it taking Esc.)
TEST_F(InputTest, KeysReachTheOneOwnerOfTheirPriority) {
  CreateAutoMenu();
  CreateNewBox();
  CreateRenameBox();
  CCaseView* card = Card(0);
  ASSERT_EQ(FrontCardSlot(), 0);
  card->record->page = kPageBody;
  LayoutCaseBody(*card, -1);
  auto bodyLetters = [card] {
    const std::string text = GetCaseBody(card->ref)->text;
    return std::count(text.begin(), text.end(), 'q');
  };
  ASSERT_NE(g_searchPanel, nullptr);

  struct Case {
    bool menu, newBox, rename, explorer;
    int32_t focus;
    std::vector<int32_t> panels;  // front first
    std::string owner;            // of 'q'
  };
  const Case cases[] = {
      {true, true, true, true, 100, {SEARCH}, "menu"},
      {false, true, true, true, 100, {SEARCH}, "newbox"},
      {false, false, true, true, 100, {SEARCH}, "rename"},
      {false, false, false, true, 100, {SEARCH}, ""},  // the explorer's
      {false, false, false, false, 100, {SEARCH}, "card"},
      {false, false, false, false, SEARCH, {SEARCH, TIMELINE}, "search"},
      // The front panel gets the key, not the focused one.
      {false, false, false, false, SEARCH, {TIMELINE, SEARCH}, ""},
      {false, false, false, false, ABOUT, {ABOUT}, ""},  // only Esc
      {false, false, false, false, 1000, {SEARCH}, ""},  // a problem label
  };
  for (const Case& c : cases) {
    CloseNewBox();
    CloseRenameBox();
    if (c.rename) OpenRenameBox(kRegionCardBase, RENAME, 50, 50, -1);
    if (c.newBox) OpenBox(BOX_NEW_BOARD, -1, -1);
    if (c.menu) OpenAutoMenu(REGION_EMPTY_BOARD, 400, 400);
    ASSERT_EQ(AutoMenuShown(), c.menu);
    g_explorerState = c.explorer ? 0 : -1;
    while (g_openPanels.count) ClosePanel(g_openPanels.ids[0]);
    for (int32_t id : c.panels) OpenPanel(id);
    Input().focusRegion = c.focus;
    Log().clear();
    const std::string newBoxText(g_newBox->Field().Text()), renameText(g_renameBox->field.Text());
    const std::string searchText(g_searchPanel->query.Text());
    const auto bodyBefore = bodyLetters();
    Type('q');
    std::vector<std::string> owners = Log();
    if (g_searchPanel->query.Text() != searchText) owners.push_back("search");
    if (c.menu && !AutoMenuShown()) owners.push_back("menu");
    if (g_newBox->Field().Text() != newBoxText) owners.push_back("newbox");
    if (g_renameBox->field.Text() != renameText) owners.push_back("rename");
    if (bodyLetters() != bodyBefore) owners.push_back("card");
    EXPECT_EQ(owners, c.owner.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.owner})
        << c.owner;
  }
  CloseAutoMenu(Input());
  CloseNewBox();
  CloseRenameBox();
  // Esc closes the About panel in front and gives the focus back.
  g_explorerState = -1;
  while (g_openPanels.count) ClosePanel(g_openPanels.ids[0]);
  OpenPanel(ABOUT);
  Input().prevFocusRegion = 101;
  Input().focusRegion = ABOUT;
  Type(27);
  EXPECT_EQ(FindOpenPanel(ABOUT), -9999);
  EXPECT_EQ(Input().focusRegion, 101);
}

TEST_F(InputTest, ALockedViewSendsEveryKeyToTheUnlockBoxAndMovesNothing) {
  CreateNewBox();
  Type(12);  // Ctrl+L
  ASSERT_EQ(Input().viewLocked, 1);
  EXPECT_EQ(g_newBoxType, BOX_UNLOCK);
  g_mainView->PanBoard(40, 40);
  const int ox = g_boardView.originX;
  Type(18);  // Ctrl+R would pan back to the origin
  EXPECT_EQ(g_boardView.originX, ox);
  Type('k');
  EXPECT_EQ(g_newBox->Field().Text(), "k");
  const int x = Card(0)->x, y = Card(0)->y;
  Drag(x + 40, y + 10, 100, 60);
  EXPECT_EQ(Card(0)->x, x);
  EXPECT_EQ(g_boardView.originX, ox);
  Input().viewLocked = 0;
}

TEST_F(InputTest, WithoutAnUnlockBoxCtrlLDoesNotLockTheView) {
  FreeNewBox();  // the main view made the input box that unlocks
  Type(12);
  EXPECT_EQ(Input().viewLocked, 0);
}

TEST_F(InputTest, DraggingACardByItsTitleMovesAndStoresIt) {
  CCaseView* card = Card(1);
  const int x = card->x, y = card->y;
  Drag(x + 40, y + 10, 100, 60);
  EXPECT_EQ(card->x, x + 100);
  EXPECT_EQ(card->y, y + 60);
  EXPECT_EQ(g_caseViewOrder[0], 1);
  EXPECT_EQ(Input().focusRegion, kRegionCardBase + 1);
  EXPECT_EQ(+card->record->x, 900);
  EXPECT_EQ(+card->record->y, 360);
  EXPECT_EQ(g_mainView->mouseState.load(), MouseState::LEFT_RELEASED);
  EXPECT_EQ(Input().dragRegion, kDragNone);
  EXPECT_EQ(g_animationMode, ANIM_NONE);
}

TEST_F(InputTest, APressOnACardsLeftEdgeStartsNoMove) {
  CCaseView* card = Card(1);
  const int x = card->x, y = card->y;
  const int ox = g_boardView.originX;
  Drag(x, y + 10, 50, 0);
  EXPECT_EQ(card->x - (g_boardView.originX - ox), x);  // it only followed the pan
  EXPECT_NE(Input().dragRegion, kRegionCardBase + 1);
}

TEST_F(InputTest, AResizeBelowTheMinimumStoresTheMinimum) {
  CCaseView* card = Card(1);
  card->width = 300;
  card->Resize(0, 0);
  card->SetHitRect(card->width, card->height);
  const int x = card->x, y = card->y;
  Drag(x + card->width - 3, y + card->height - 3, -200, -200);
  EXPECT_EQ(card->width, kCardMinWidth);
  EXPECT_EQ(card->height, kCardMinHeight);
  EXPECT_EQ(+card->record->pictureWidth, 232);
  EXPECT_EQ(+card->record->pictureHeight, 225);
  EXPECT_EQ(card->x, x);
}

// The corner pulled outward runs ahead of the card onto the empty board:
// the card grows with it and the board stays where it is.
TEST_F(InputTest, ACardsCornerPulledOutwardResizesTheCardNotTheBoard) {
  CCaseView* card = Card(1);
  const int x = card->x, y = card->y, w = card->width, h = card->height;
  const int ox = g_boardView.originX, oy = g_boardView.originY;
  Drag(x + w - 3, y + h - 3, 200, 160);
  EXPECT_EQ(g_boardView.originX, ox);
  EXPECT_EQ(g_boardView.originY, oy);
  EXPECT_EQ(card->x, x);
  EXPECT_EQ(card->width, w + 197);  // from the corner to the release point
  EXPECT_EQ(card->height, h + 157);
  EXPECT_EQ(+card->record->pictureWidth, w + 197);
  EXPECT_EQ(Input().cardResizing, 0);
  Frames();
  SaveFrame("card_corner_pulled_out.png");
}

// A right click that comes in the same frame as the move to its point opens
// the menu for what lies under that point, not under the pointer's last
// resting place.
TEST_F(InputTest, ARightClickTakesTheRegionUnderItsOwnPoint) {
  CreateAutoMenu();
  const int cardX = Card(1)->x + 40, cardY = Card(1)->y + 10;
  const int boardX = 1200, boardY = 750;
  struct Case {
    int restX, restY, clickX, clickY;
    int32_t region;
  } cases[] = {{cardX, cardY, boardX, boardY, REGION_EMPTY_BOARD},
               {boardX, boardY, cardX, cardY, kRegionCardBase + 1}};
  for (const Case& c : cases) {
    MoveTo(c.restX, c.restY);
    Frames();
    input::MouseMove(c.clickX, c.clickY);
    input::MouseButton(c.clickX, c.clickY, mouse_flag_right, true);
    input::MouseButton(c.clickX, c.clickY, mouse_flag_right, false);
    Frames();
    ASSERT_TRUE(AutoMenuShown()) << c.clickX;
    EXPECT_EQ(g_autoMenu->region, c.region) << c.clickX;
    EXPECT_EQ(g_boardView.rightClickX, c.clickX);
    CloseAutoMenu(Input());
  }
}

TEST_F(InputTest, DraggingTheEmptyBoardPansToEachBound) {
  const int far = 9000;
  struct Way {
    int dx, dy, x, y;
  } ways[] = {{far, 0, kPanBoundX, -1}, {-far, 0, kWidth - kPanBoundX, -1},
              {0, far, -1, kPanBoundY}, {0, -far, -1, kHeight - kPanBoundY}};
  for (const Way& w : ways) {
    for (int i = 0; i < 10; ++i) {
      // Steps of the same size from the middle of the board: no card there.
      MoveTo(1200, 700);
      Press(1200, 700);
      input::MouseMove(1200 + w.dx / 10, 700 + w.dy / 10);
      Frames();
      Release(1200 + w.dx / 10, 700 + w.dy / 10);
    }
    if (w.x != -1) {
      EXPECT_EQ(g_boardView.originX, w.x);
    }
    if (w.y != -1) {
      EXPECT_EQ(g_boardView.originY, w.y);
    }
  }
}

// A pan places the case action bar again and changes nothing else: a
// hidden bar stays hidden, and a bar on the card behind keeps that card,
// the one its node buttons act on.
TEST_F(InputTest, APanLeavesTheActionBarWithItsCard) {
  const int front = FrontCardSlot(), behind = 1 - front;
  ASSERT_GE(front, 0);
  struct Row {
    const char* name;
    int32_t region;  // given to the bar before the pan; a panel hides it
  } rows[] = {{"hidden", RIGHT_BAR}, {"on the card behind", kRegionCardBase + behind}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MoveTo(1200, 700);  // the empty board
    g_mainView->PanBoard(40, 30);
    ShowCaseActionBar(kRegionCardBase + behind);
    ShowCaseActionBar(row.region);
    const int32_t visible = g_actionBarVisible;
    Type(18);  // Ctrl+R pans back to the origin
    ASSERT_EQ(g_boardView.originX, 0);
    EXPECT_EQ(g_actionBarVisible, visible);
    EXPECT_EQ(g_caseActionBar->region, kRegionCardBase + behind);
    EXPECT_EQ(g_caseActionBar->ref.slot, behind);
    EXPECT_EQ(g_caseActionBar->record, Card(behind)->record);
    EXPECT_EQ(SelectedNodeRecord(), visible == 0 ? Card(behind)->record : nullptr);
    // Placed again where the cards moved to, above the front card.
    EXPECT_EQ(g_caseActionBar->left, Card(front)->x);
    EXPECT_EQ(g_caseActionBar->bottom, Card(front)->y - 3);
  }
}

TEST_F(InputTest, TheGripResizeIsClampedBothWays) {
  headless_window::SetScreen(1920, 1080, ScreenRect{0, 0, 1920, 1040});
  ManualClock clock;
  struct Case {
    int toX, toY, width, height;
  } cases[] = {{-500, -500, kMinWindowWidth, kMinWindowHeight},
               {5000, 5000, 1920, 1040},
               {1500, 800, 1500 + 8, 800 + 8}};
  for (const Case& c : cases) {
    g_window.width = kWidth;
    g_window.height = kHeight;
    g_appState = RUNNING;
    clock.Advance(1000);  // each case's press is a single click
    MoveTo(kWidth - 8, kHeight - 8);
    Press(kWidth - 8, kHeight - 8);
    input::MouseMove(c.toX, c.toY);
    Frames();  // the step asks for a relayout, which ends the loop
    EXPECT_EQ(g_window.width, c.width);
    EXPECT_EQ(g_window.height, c.height);
    EXPECT_EQ(g_workspaceHeader.windowWidth, c.width);
    g_appState = RUNNING;
    Release(c.toX, c.toY);
    EXPECT_EQ(g_window.width, c.width);
    EXPECT_EQ(g_window.height, c.height);
    EXPECT_EQ(Input().dragRegion, kDragNone);
  }
}

TEST_F(InputTest, TwoPressesWithinTheDoubleClickTimeSwitchANoteToItsTitle) {
  ManualClock clock;
  CCaseView* card = Card(1);
  const int x = card->x + 40, y = card->y + 10;
  MoveTo(x, y);
  Press(x, y);
  Release(x, y);
  clock.Advance(400);  // too slow
  Press(x, y);
  Release(x, y);
  EXPECT_EQ(card->Form(), FORM_NOTE);
  clock.Advance(100);
  Press(x, y);
  EXPECT_EQ(card->Form(), FORM_TITLE);
}

TEST_F(InputTest, CtrlClickTogglesCardsInTheSelectionWithoutRaisingThem) {
  input::KeyDown(VK_CONTROL);
  const int x = Card(1)->x + 40, y = Card(1)->y + 10;
  MoveTo(x, y);
  Press(x, y);
  Release(x, y);
  EXPECT_EQ(g_mainView->multiSelect.count, 1);
  EXPECT_EQ(g_caseViewOrder[0], 0);  // not raised
  // One short dark-red bar under the tool bar for each selected card.
  constexpr color_t kBar = 0xFFA80000u;
  Frames();
  EXPECT_EQ(getpixel(97, 84, g_frameImage), kBar);
  EXPECT_NE(getpixel(149, 84, g_frameImage), kBar);
  ManualClock clock;
  clock.Advance(1000);
  Press(x, y);
  Release(x, y);
  EXPECT_EQ(g_mainView->multiSelect.count, 0);
  Frames();
  EXPECT_NE(getpixel(97, 84, g_frameImage), kBar);
  input::KeyUp(VK_CONTROL);
}

TEST_F(InputTest, TheWheelTurnsACardsPageAPanelOrTheBoardZoom) {
  // A zoom step is told to the peers: the steps asked are the events sent.
  g_peerCount = 2;
  int zoomed = 0;
  auto takeZoomSteps = [&zoomed] {
    for (const ChangeEvent& event : TakeQueuedEvents())
      if (event.code == ZOOM_BOARD) zoomed += event.where.kind;
  };
  ASSERT_NE(g_searchPanel, nullptr);
  OpenPanel(SEARCH);
  g_searchPanel->MoveTo(1000, 100);
  OpenPanel(SEARCH);
  MoveTo(1500, 800);
  input::MouseWheel(1500, 800, 120);
  Frames();
  takeZoomSteps();
  EXPECT_EQ(zoomed, 120);
  MoveTo(1100, 200);
  input::MouseWheel(1100, 200, -120);
  Frames();
  EXPECT_EQ(Input().hoverRegion, SEARCH);
  takeZoomSteps();
  EXPECT_EQ(zoomed, 120);  // the panel took the turn, the board did not zoom
  // A card on its values page with more rows than it shows scrolls by one
  // (the second card: the first lies beneath the tool bar).
  CCaseView* card = Card(1);
  card->record->page = kPageValues;
  card->record->valueCount = 30;
  card->UpdatePageScroll(kPageValues);
  MoveTo(card->x + 40, card->y + 100);
  input::MouseWheel(card->x + 40, card->y + 100, -120);
  Frames();
  EXPECT_EQ(card->pageScroll[kPageValues].firstRow, 1);
  takeZoomSteps();
  EXPECT_EQ(zoomed, 120);
}

// An assessment window takes the mouse through the input routing: a click on
// a tab (acted on by the next frame's hover pass), a drag of its title bar
// and a wheel turn over its page.
TEST_F(InputTest, AnAssessmentWindowAnswersClicksDragsAndTheWheel) {
  ManualClock clock;
  OpenCaseAssessmentFromCommand(g_mainView->input, NodeRef{0, 0, 0, 0});
  CAssessmentWindow& w = *g_caseAssessment;
  ASSERT_EQ(w.open, 1);
  w.ClampPosition(200, 200);
  ASSERT_EQ(FindOpenPanel(CASE_ASSESSMENT), 0);

  const int tabX = w.x + w.tabX[kTabCategory] + 5, tabY = w.y + 25;
  clock.Advance(1000);
  MoveTo(tabX, tabY);
  Press(tabX, tabY);
  Release(tabX, tabY);
  Frames();
  EXPECT_EQ(w.currentTab, kTabCategory);
  EXPECT_EQ(w.scrollY, -w.sectionY[kTabCategory]);

  // Small steps, as a hand makes them: the title bar is tested at each step.
  clock.Advance(1000);
  Drag(w.x + 300, w.y + 10, 120, 10);
  EXPECT_EQ(w.x, 200 + 120);
  EXPECT_EQ(w.y, 200 + 10);
  EXPECT_EQ(g_panelTable[CASE_ASSESSMENT].x0, 200 + 120);
  EXPECT_EQ(Input().dragRegion, kDragNone);
  EXPECT_EQ(Input().scrollDrag, -1);

  // Dropped at y 130 it stays; higher, it comes back to 112.
  for (int i = 0; i < 4; ++i) {
    clock.Advance(1000);
    Drag(w.x + 300, w.y + 20, 0, -20);
  }
  EXPECT_EQ(w.y, 130);
  clock.Advance(1000);
  Drag(w.x + 300, w.y + 20, 0, -20);
  EXPECT_EQ(w.y, 112);

  // A resize by the window's grip ends on the release, at the minimum.
  clock.Advance(1000);
  const int gx = w.x + w.width - 8, gy = w.y + w.height - 8;
  MoveTo(gx, gy);
  Press(gx, gy);
  input::MouseMove(gx + 2, gy + 2);
  Frames();
  EXPECT_EQ(Input().resizing, 1);
  input::MouseMove(w.x + 20, w.y + 60);
  Frames();
  Release(w.x + 20, w.y + 60);  // not on a tab: the release is also a click
  EXPECT_EQ(w.width, w.titleWidth);
  EXPECT_EQ(w.height, 100);
  EXPECT_EQ(Input().resizing, 0);

  const int scrolled = w.scrollY;
  MoveTo(w.x + 60, w.y + 60);
  input::MouseWheel(w.x + 60, w.y + 60, 120);
  Frames();
  EXPECT_EQ(w.scrollY, scrolled + 100);
  // The board did not zoom under the window.
  EXPECT_EQ(g_boardZoom, 1.0f);
}

// An assessment window dragged by a tab to an edge of the main window and
// dropped there keeps its minimise and close buttons inside the main
// window, where a click still reaches them.
TEST_F(InputTest, AnAssessmentWindowDroppedAtAnEdgeKeepsItsTitleButtonsInReach) {
  ManualClock clock;
  OpenCaseAssessmentFromCommand(g_mainView->input, NodeRef{0, 0, 0, 0});
  CAssessmentWindow& w = *g_caseAssessment;
  ASSERT_EQ(w.open, 1);
  const int W = g_window.width, H = g_window.height;
  const auto click = [&clock](const Rect& r) {
    clock.Advance(1000);
    const int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
    MoveTo(cx, cy);
    Press(cx, cy);
    Release(cx, cy);
    Frames();
  };
  const struct {
    const char* edge;
    int toX, toY;  // where the pointer lets go of the tab
  } drops[] = {{"right", W - 5, 400}, {"bottom right", W - 5, H - 2},
               {"left, the pointer held beyond the window", -1000, 400}};
  for (const auto& d : drops) {
    SCOPED_TRACE(d.edge);
    w.ClampPosition(100, 200);
    clock.Advance(1000);
    const int tabX = w.x + w.tabX[kTabResources] + 5, tabY = w.y + 25;
    MoveTo(tabX, tabY);
    Press(tabX, tabY);
    MoveTo(tabX + 3, tabY);  // the drag starts on the tab
    constexpr int kSteps = 40;
    for (int i = 1; i <= kSteps; ++i) {
      input::MouseMove(tabX + (d.toX - tabX) * i / kSteps, tabY + (d.toY - tabY) * i / kSteps);
      Frames();
    }
    Release(d.toX, d.toY);
    ASSERT_NE(w.x, 100);
    for (const Rect& b : {w.minimiseButton, w.closeButton}) {
      EXPECT_GE(b.x, 0);
      EXPECT_LE(b.x + b.w, W);
      EXPECT_LE(b.y + b.h, H);
    }
    click(w.minimiseButton);
    EXPECT_EQ(w.minimised, 1);
    click(w.minimiseButton);  // now the restore button
    EXPECT_EQ(w.minimised, 0);
  }
  click(w.closeButton);
  EXPECT_EQ(w.open, 0);
}

TEST_F(InputTest, CtrlReleaseOpensOnlyLinksAndPicturesInsideTheWorkspace) {
  CCaseView* card = Card(0);
  CaseRecord* r = card->record;
  r->contents[1].type = kContentWebLink;
  std::strcpy(r->contents[1].target, "https://example.org/a");
  r->contents[2].type = kContentImage;
  std::strcpy(r->contents[2].target, "../../etc/passwd");
  const int x = card->bodyOriginX + 10, y = card->bodyOriginY + 10;
  // The body's first line: the web link of slot 1, plain text, the picture
  // of slot 2 (a path out of the workspace).
  struct Case {
    const char* body;
    std::vector<std::string> opened;
  } cases[] = {{"**htp:01\n", {"https://example.org/a"}}, {"plain\n", {}}, {"**img:02\n", {}}};
  for (const Case& c : cases) {
    std::snprintf(GetCaseBody(card->ref)->text, kCaseBodySize, "%s", c.body);
    LayoutCaseBody(*card, 0);
    ManualClock clock;
    clock.Advance(1000);
    MoveTo(x, y);
    Press(x, y);  // a press with Ctrl would select the card instead
    input::KeyDown(VK_CONTROL);
    Release(x, y);
    input::KeyUp(VK_CONTROL);
    EXPECT_EQ(opener_memory::TakeOpened(), c.opened) << c.body;
  }
}

// The search panel dragged by its title bar moves; once it has closed (a
// peer's change, say) the captured drag's later steps move nothing.
TEST_F(InputTest, StepsOfACapturedPanelThatClosedAreDropped) {
  ASSERT_NE(g_searchPanel, nullptr);
  CSearchPanel& search = *g_searchPanel;
  OpenPanel(SEARCH);
  search.MoveTo(900, 100);
  OpenPanel(SEARCH);
  BringPanelToFront(SEARCH);
  const int x = search.layout.titleBar.x + 40, y = search.layout.titleBar.y + 5;
  MoveTo(x, y);
  Press(x, y);
  input::MouseMove(x + 20, y);
  Frames();
  EXPECT_EQ(search.x, 920);
  EXPECT_EQ(Input().dragRegion, SEARCH);
  ClosePanel(SEARCH);
  input::MouseMove(x + 40, y);
  Frames();
  EXPECT_EQ(search.x, 920);
  Release(x + 40, y);
}

}  // namespace

// A case jump (a search hit or an explorer node on another board) centres
// its card on the first hover step once the board is loaded and ends on
// the next, redrawing the board manager's list. With the manager never
// shown there is no list yet: the jump still ends, and nothing is drawn.
TEST_F(InputTest, ACaseJumpEndsWhenTheBoardManagerWasNeverShown) {
  ASSERT_EQ(PanelIsOpen(BOARD_MANAGER), 0);
  g_caseJump = CaseJump{1, 1, 1, NodeRef{kNodeCase, 0, 0, 1}};
  Frames(3);
  EXPECT_EQ(g_caseJump.state, -1);
  EXPECT_EQ(g_caseJump.pending, 0);
  const CCaseView* card = g_caseViews[1];
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->x + 116, g_window.width / 2);
  EXPECT_EQ(card->y + 50, g_window.height / 2);
}
