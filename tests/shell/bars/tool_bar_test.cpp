// The tool bar: its six panel toggles, the items without a selected card,
// the zoom control, the remaining-count badges and the node information.
#include <string>
#include <vector>

#include "assistant/assistant_window.h"
#include "bars_fixture.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/zoom_steps.h"
#include "board/panels/board_manager.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar.h"
#include "board/panels/search_panel.h"
#include "board/state/input_state.h"
#include "collab/change_event_builders.h"
#include "queued_events.h"
#include "shell/bars/about_panel.h"
#include "shell/bars/top_bar.h"
#include "shell/bars/update_notice.h"
#include "shell/boxes/new_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_set.h"
#include "shell/commands/command_targets.h"
#include "shell/commands/commands.h"
#include "shell/view/board_panels.h"
#include "shell/view/board_panels.h"
#include "storage/capacities.h"

namespace {

class ToolBarTest : public BarsTest {
 protected:
  void PrepareHeader() override {
    AddCase("甲", 200, 300);
    AddCase("乙", 700, 300);
  }
  static void ClickToggle(int t) {
    const CToolBar& bar = *g_toolBar;
    Click(ToolBarOnMouse, bar.toggles[t].x + 25, bar.toggles[t].y + 25);
  }
  static void ClickItem(int k) {
    const CToolBar& bar = *g_toolBar;
    Click(ToolBarOnMouse, bar.itemX[k] + bar.itemW[k] / 2, bar.itemY[k] + bar.itemH[k] / 2);
  }
};

// The same with the panels the bar opens, the command set and the assistant.
class ToolBarPanelsTest : public ToolBarTest {
 protected:
  void PrepareHeader() override {
    ToolBarTest::PrepareHeader();
  }
};

// Each toggle opens its panel in front with the focus and writes its header
// byte, and closes it again; the timeline has no byte.
TEST_F(ToolBarPanelsTest, TogglesOpenInFrontAndCloseWithTheirHeaderByte) {
  struct Case {
    int toggle;
    int32_t panel;
    uint8_t* headerByte;
    const PanelOpenState* panelFlag;  // the panel's own; the peer list has none
  };
  WorkspaceHeader& h = g_workspaceHeader;
  const Case cases[] = {
      {kIconBoardManager, BOARD_MANAGER, &h.boardManagerShown, &g_boardManager->shown},
      {kIconRightBar, RIGHT_BAR, &h.rightBarShown, &g_rightBar->shown},
      {kIconPeerList, PEER_LIST, &h.peerListShown, nullptr},
      {kIconSearch, SEARCH, &h.searchShown, &g_searchPanel->visible},
      {kIconAssistant, ASSISTANT, &h.assistantShown, &g_assistantWindow->open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toggle);
    if (PanelIsOpen(c.panel)) ClickToggle(c.toggle);  // a new workspace shows some panels
    if (c.panelFlag) {
      EXPECT_FALSE(*c.panelFlag);
    }
    Input().focusRegion = 100;
    ClickToggle(c.toggle);
    EXPECT_TRUE(PanelIsOpen(c.panel));
    EXPECT_EQ(*c.headerByte, 1);
    EXPECT_EQ(g_openPanels.ids[0], c.panel);
    EXPECT_EQ(Input().focusRegion, c.panel);
    EXPECT_EQ(Input().prevFocusRegion, 100);
    EXPECT_EQ(g_leftBar->iconStates[c.toggle], 2);
    if (c.panelFlag) {
      EXPECT_TRUE(*c.panelFlag);
    }
    ClickToggle(c.toggle);
    EXPECT_FALSE(PanelIsOpen(c.panel));
    EXPECT_EQ(*c.headerByte, 0);
    EXPECT_LT(FindOpenPanel(c.panel), 0);
    EXPECT_EQ(Input().focusRegion, 100);
    if (c.panelFlag) {
      EXPECT_FALSE(*c.panelFlag);
    }
  }
  // The header on disk holds what the toggles wrote.
  ClickToggle(kIconSearch);
  ASSERT_EQ(PanelIsOpen(BOARD_MANAGER), 0);
  CloseWorkspaceHeader();
  ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
  EXPECT_EQ(g_workspaceHeader.searchShown & 1, 1);
  EXPECT_EQ(g_workspaceHeader.boardManagerShown & 1, 0);
}

// Whichever path opens or closes a panel (a toggle, a key, a command, Esc,
// its close button), every reader tells the same: the stack, the panel's
// own member, its left bar icon and the hit test at its middle.
TEST_F(ToolBarPanelsTest, EveryReaderOfAPanelsOpenStateAgreesWhicheverPathMovedIt) {
  struct Path {
    const char* name;
    int32_t panel;
    const PanelOpenState* own;  // the peer list and the timeline have none
    void (*open)();
    void (*close)();
  };
  static void (*const esc)() = [] {
    input::Char(27);
    Frames();
  };
  static void (*const toggle)(int) = [](int t) {
    ClickToggle(t);
    Frames();
  };
  const Path paths[] = {
      {"About by its command, Esc", ABOUT, &g_aboutPanel->shown, [] { ExecuteMenuCommand(Input(), CMD_ABOUT); },
       esc},
      {"About by its command, its close button", ABOUT, &g_aboutPanel->shown,
       [] { ExecuteMenuCommand(Input(), CMD_ABOUT); },
       [] {
         const int x = g_aboutPanel->closeX + 20, y = g_aboutPanel->closeY + 10;
         MoveTo(x, y);
         Press(x, y);
         Release(x, y);
         Frames();
       }},
      {"update notice by its command, Esc", UPDATE_NOTICE, &g_updateNotice->shown,
       [] { ExecuteMenuCommand(Input(), CMD_CHECK_UPDATE); }, esc},
      {"search by Ctrl+F, Esc", SEARCH, &g_searchPanel->visible,
       [] {
         input::Char(6);
         Frames();
       },
       esc},
      {"timeline by Ctrl+T, its toggle", TIMELINE, nullptr,
       [] {
         input::Char(20);
         Frames();
       },
       [] { toggle(kIconTimeline); }},
      {"right bar by its toggle, Esc", RIGHT_BAR, &g_rightBar->shown, [] { toggle(kIconRightBar); }, esc},
      {"peer list by its toggle, Esc", PEER_LIST, nullptr, [] { toggle(kIconPeerList); }, esc},
      {"assistant by its toggle, Esc", ASSISTANT, &g_assistantWindow->open, [] { toggle(kIconAssistant); },
       esc},
      {"board manager by its toggle, its toggle", BOARD_MANAGER, &g_boardManager->shown,
       [] { toggle(kIconBoardManager); }, [] { toggle(kIconBoardManager); }},
  };
  const auto readersSay = [](const Path& p, bool open) {
    EXPECT_EQ(PanelIsOpen(p.panel), open);
    if (p.own) {
      EXPECT_EQ(static_cast<bool>(*p.own), open) << "the panel's own member";
    }
    if (const int icon = LeftBarIconOf(p.panel); icon >= 0) {
      EXPECT_EQ(g_leftBar->iconStates[icon] == 2, open) << "the left bar icon";
    }
    const PanelRecord& r = g_panelTable[p.panel];
    EXPECT_EQ(HitTestRegion((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2) == p.panel, open) << "the hit test";
  };
  input::MouseMove(800, 600);  // the pointer away from the bars
  Frames();
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    if (PanelIsOpen(p.panel)) toggle(LeftBarIconOf(p.panel));  // a new workspace shows some panels
    readersSay(p, false);
    p.open();
    Frames();
    ASSERT_EQ(g_openPanels.ids[0], p.panel);
    readersSay(p, true);
    p.close();
    Frames();
    readersSay(p, false);
  }
}

// The pixels of toggle t as the frame shows them: its face and the
// open-panel marker under it.
std::vector<color_t> TogglePixels(int t) {
  const CToolBar& bar = *g_toolBar;
  std::vector<color_t> out;
  for (int y = bar.toggles[t].y; y < bar.toggles[t].y + 52; ++y)
    for (int x = bar.toggles[t].x; x < bar.toggles[t].x + 50; ++x) out.push_back(getpixel(x, y, g_frameImage));
  return out;
}

// Esc closes a panel as its toggle does: the toggle is drawn off at once,
// the next Ctrl+F or toggle click opens it again, and the workspace opens
// without it next time.
TEST_F(ToolBarPanelsTest, EscClosesAPanelForGoodAndItsToggleShowsIt) {
  struct Case {
    const char* name;
    int toggle;
    int32_t panel;
    uint8_t WorkspaceHeader::*headerByte;
    bool byCtrlF;  // else the toggle opens it
  };
  const Case cases[] = {
      {"search", kIconSearch, SEARCH, &WorkspaceHeader::searchShown, true},
      {"peer list", kIconPeerList, PEER_LIST, &WorkspaceHeader::peerListShown, false},
      {"assistant", kIconAssistant, ASSISTANT, &WorkspaceHeader::assistantShown, false},
  };
  input::MouseMove(800, 600);  // the pointer away from the bars
  Frames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(FindOpenPanel(c.panel), 0);
    Compose();
    const std::vector<color_t> off = TogglePixels(c.toggle);
    auto open = [&] {
      if (c.byCtrlF) input::Char(6);
      else ClickToggle(c.toggle);
      Frames();
      ASSERT_EQ(g_openPanels.ids[0], c.panel);
      ASSERT_EQ(g_workspaceHeader.*c.headerByte, 1);
    };
    open();
    Compose();
    EXPECT_NE(TogglePixels(c.toggle), off) << "drawn on while shown";
    input::Char(27);
    Frames();
    EXPECT_LT(FindOpenPanel(c.panel), 0);
    EXPECT_FALSE(PanelIsOpen(c.panel));
    Compose();
    EXPECT_EQ(TogglePixels(c.toggle), off) << "drawn off after Esc";
    SaveFrame((std::string("esc_closed_") + c.name + ".png").c_str());
    CloseWorkspaceHeader();
    ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
    EXPECT_EQ(g_workspaceHeader.*c.headerByte & 1, 0) << "the header on disk";
    open();
    input::Char(27);
    Frames();
  }
  // A new start of the workspace shows none of them, nor their toggles on.
  ASSERT_NO_FATAL_FAILURE(ReopenWorkspace());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(FindOpenPanel(c.panel), 0);
    EXPECT_FALSE(PanelIsOpen(c.panel));
    EXPECT_EQ(g_leftBar->iconStates[c.toggle], 0);
  }
}

TEST_F(ToolBarTest, TimelineReopensOnlyOnALoadedBoardWithCards) {
  ASSERT_EQ(PanelIsOpen(TIMELINE), 1);
  EXPECT_EQ(g_leftBar->iconStates[kIconTimeline], 2);  // shown open from the start
  ClickToggle(kIconTimeline);
  EXPECT_EQ(PanelIsOpen(TIMELINE), 0);
  EXPECT_LT(FindOpenPanel(TIMELINE), 0);
  g_boardLoadProgress = 50.0f;
  ClickToggle(kIconTimeline);
  EXPECT_EQ(PanelIsOpen(TIMELINE), 0);
  g_boardLoadProgress = 100.0f;
  const int32_t count = g_caseViewCount;
  g_caseViewCount = 0;
  ClickToggle(kIconTimeline);
  EXPECT_EQ(PanelIsOpen(TIMELINE), 0);
  g_caseViewCount = count;
  ClickToggle(kIconTimeline);
  EXPECT_EQ(PanelIsOpen(TIMELINE), 1);
  EXPECT_EQ(g_openPanels.ids[0], TIMELINE);
}

TEST_F(ToolBarPanelsTest, AssistantWithAConversationFocusesAskInFrontOfReport) {
  NewAssistantSession(-1, "Chat", NodeRef{-1, -1, 0, 0});
  g_assistantWindow->selected = 0;
  ClickToggle(kIconAssistant);
  EXPECT_EQ(g_openPanels.ids[0], ASK);
  EXPECT_EQ(g_openPanels.ids[1], REPORT);
  EXPECT_EQ(g_openPanels.ids[2], ASSISTANT);
  EXPECT_EQ(Input().focusRegion, ASK);
  EXPECT_EQ(Input().prevFocusRegion, REPORT);
  ClickToggle(kIconAssistant);
  EXPECT_LT(FindOpenPanel(ASK), 0);
  EXPECT_LT(FindOpenPanel(REPORT), 0);
  EXPECT_LT(FindOpenPanel(ASSISTANT), 0);
}

// Without a selected card the node items draw their inactive faces and
// none of items 10..21 acts.
TEST_F(ToolBarPanelsTest, NodeItemsIgnoreClicksWithoutASelectedCard) {
  Log().clear();
  Input().lastDefaultCommand = -7;  // no item asks for a default command
  ShowCaseActionBar(RIGHT_BAR);
  ASSERT_EQ(SelectedNodeRecord(), nullptr);
  CCaseView* card = g_caseViews[0];
  const uint8_t pinned = card->record->pinned;
  const int form = card->Form();
  for (int k = kItemPin; k <= kItemLink; ++k) ClickItem(k);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(g_autoMenuVisible, -1);
  EXPECT_EQ(card->record->pinned, pinned);
  EXPECT_EQ(card->Form(), form);
  EXPECT_EQ(Input().markerMode.on, -1);
  // With the card selected the same clicks reach the choosers and act.
  ShowCaseActionBar(kRegionCardBase + 0);
  ClickItem(kItemStatus);
  ClickItem(kItemPin);
  EXPECT_TRUE(Log().empty());  // a chooser, not a default command
  EXPECT_EQ(g_autoMenuVisible, 0);
  EXPECT_EQ(g_autoMenu->region, kRegionCardBase + 0);  // the selected card's status rows
  EXPECT_EQ(g_autoMenu->left, g_toolBar->itemX[kItemStatus]);   // at the item
  g_autoMenu->Close(Input());
  EXPECT_EQ(Input().lastDefaultCommand, -7);
  EXPECT_NE(card->record->pinned, pinned);
  // Inactive faces: the frame under item 10 is the item's `_2` image.
  ShowCaseActionBar(RIGHT_BAR);
  Compose();
  const CToolBar& bar = *g_toolBar;
  PCIMAGE inactive = bar.itemImages[kItemPin][2];
  const int cx = getwidth(inactive) / 2, cy = getheight(inactive) / 2;
  EXPECT_EQ(Pixel(bar.itemX[kItemPin] + cx, bar.itemY[kItemPin] + cy), getpixel(cx, cy, inactive));
}

// The show item only at zoom 1; the marker items only on a map, adding
// only below 50 markers and deleting only with one.
TEST_F(ToolBarTest, ShowAndMarkerItemsByZoomFormAndCount) {
  CCaseView* card = g_caseViews[0];
  ShowCaseActionBar(kRegionCardBase + 0);
  g_boardZoom = 2;
  ClickItem(kItemShow);
  EXPECT_EQ(card->Form(), FORM_NOTE);
  g_boardZoom = 1;
  ClickItem(kItemShow);
  EXPECT_EQ(card->Form(), FORM_TITLE);
  ClickItem(kItemMark);
  EXPECT_EQ(Input().markerMode.on, -1);  // not a map
  card->record->form = FORM_MAP;
  struct Case {
    int item;
    uint16_t markers;
    int32_t operation;
  };
  for (const Case c : {Case{kItemMark, 50, -1}, Case{kItemMark, 49, kMarkerAdd},
                       Case{kItemUnmark, 0, -1}, Case{kItemUnmark, 1, kMarkerDelete}}) {
    Input().markerMode = MarkerMode{};
    card->record->markerCount = c.markers;
    ClickItem(c.item);
    EXPECT_EQ(Input().markerMode.operation, c.operation) << c.item << "/" << c.markers;
    if (c.operation != -1) {
      EXPECT_EQ(Input().markerMode.slot, 0);
    }
  }
  Input().markerMode = MarkerMode{};
  card->record->markerCount = 0;
  card->record->form = FORM_TITLE;
}

TEST_F(ToolBarTest, ZoomTextAndThumb) {
  struct Case {
    float zoom;
    const char* text;
    int thumb;
  };
  for (const Case c : {Case{1, "100%", 819}, Case{2, "50%", 769}, Case{4, "25%", 744}}) {
    g_boardZoom = c.zoom;
    EXPECT_EQ(ZoomPercentText(c.zoom), c.text);
    Compose();
    EXPECT_EQ(g_toolBar->thumb.x, c.thumb);
  }
  g_boardZoom = 1;
  Compose();
  // Each step asked is told to the peers.
  g_peerCount = 2;
  TakeQueuedEvents();
  const CToolBar& bar = *g_toolBar;
  Click(ToolBarOnMouse, bar.zoomIn.x + 9, bar.zoomIn.y + 10);
  Click(ToolBarOnMouse, bar.zoomOut.x + 9, bar.zoomOut.y + 10);
  Click(ToolBarOnMouse, bar.thumb.x - 20, 112);  // on the bar left of the thumb
  std::vector<int> steps;
  for (const ChangeEvent& event : TakeQueuedEvents())
    if (event.code == ZOOM_BOARD) steps.push_back(event.where.kind);
  EXPECT_EQ(steps, (std::vector<int>{120, -120, -120}));
  g_peerCount = 0;
  g_zoomAnimation = ZoomAnimation{};
}

TEST_F(ToolBarTest, RemainingCountsNeverGoBelowZero) {
  const int32_t saved = g_maxCasesPerBoard;
  struct Case {
    int32_t limit;
    int expected;
  };
  // Two cards on the board.
  for (const Case c : {Case{80, 78}, Case{2, 0}, Case{1, 0}}) {
    g_maxCasesPerBoard = c.limit;
    EXPECT_EQ(ToolBarRemainingCount(kItemAddCase), c.expected) << c.limit;
  }
  g_maxCasesPerBoard = saved;
  EXPECT_EQ(ToolBarRemainingCount(kItemAddProblem),
            g_maxProblems - static_cast<int>(g_problemTable.root.count));
  EXPECT_EQ(ToolBarRemainingCount(kItemAddBoard), g_maxBoardsPerFrame - 1);
}

// A status byte from a peer outside 0..3 draws no icon and no caption.
TEST_F(ToolBarTest, UnknownStatusDrawsNoIcon) {
  CCaseView* card = g_caseViews[0];
  ShowCaseActionBar(kRegionCardBase + 0);
  card->record->status = 7;
  Compose();
  const CToolBar& bar = *g_toolBar;
  const int x = bar.itemX[kItemStatus], y = bar.itemY[kItemStatus];
  const color_t face = Pixel(x + 3, y + 12);
  for (int dx = 0; dx < 12; ++dx)
    for (int dy = 0; dy < 12; ++dy) ASSERT_EQ(Pixel(x + 9 + dx, y + 6 + dy), face) << dx << "," << dy;
  card->record->status = STATUS_GOOD;
  Compose();
  bool icon = false;
  for (int dx = 0; dx < 12; ++dx)
    for (int dy = 0; dy < 12; ++dy) icon = icon || Pixel(x + 9 + dx, y + 6 + dy) != face;
  EXPECT_TRUE(icon);
}

// At every size the window grip allows, each tool bar control can be
// reached (scrolled into view by the right end cap when the window is too
// narrow for the bar, and back by the left one) and the right bar shows a
// row of each list inside the window.
// The bars with the board panels, the right bar shown.
class NarrowWindowTest : public ToolBarTest {
 protected:
  void PrepareHeader() override {
    ToolBarTest::PrepareHeader();
    g_workspaceHeader.rightBarShown = 1;
  }
};

TEST_F(NarrowWindowTest, EveryControlIsReachableAtEverySize) {
  const struct {
    int width, height;
  } sizes[] = {{900, 600}, {1300, 800}, {1600, 900}};
  if (!PanelIsOpen(RIGHT_BAR)) ClickToggle(kIconRightBar);
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.width);
    g_window.width = size.width;
    g_window.height = size.height;
    ResizeMainView(size.width, size.height);
    CToolBar& bar = *g_toolBar;
    const int inner0 = kToolBarCapWidth, inner1 = size.width - kToolBarCapWidth;
    auto shown = [&](int x, int w) { return x >= inner0 && x + w <= inner1; };
    auto reach = [&](int x, int w, int y) {
      if (shown(x, w)) return;
      const int cap = x < inner0 ? 5 : size.width - 5;
      Click(ToolBarOnMouse, cap, y);
    };
    for (int k = 0; k < kToolBarItemCount; ++k) {
      SCOPED_TRACE(k);
      reach(bar.itemX[k], bar.itemW[k], bar.itemY[k] + 5);
      ASSERT_TRUE(shown(bar.itemX[k], bar.itemW[k]));
      ToolBarOnMouse(Input(), bar.itemX[k] + bar.itemW[k] / 2, bar.itemY[k] + bar.itemH[k] / 2);
      EXPECT_EQ(bar.itemHover[k], 1);
    }
    for (int t = 0; t < kPanelToggleCount; ++t) {
      SCOPED_TRACE(t);
      reach(bar.toggles[t].x, 50, bar.toggles[t].y + 25);
      ASSERT_TRUE(shown(bar.toggles[t].x, 50));
      ToolBarOnMouse(Input(), bar.toggles[t].x + 25, bar.toggles[t].y + 25);
      EXPECT_EQ(g_leftBar->iconStates[t], 1);
    }
    reach(bar.zoomIn.x, 18, bar.zoomIn.y + 10);
    ToolBarOnMouse(Input(), bar.zoomIn.x + 9, bar.zoomIn.y + 10);
    EXPECT_EQ(bar.zoomInHover, 1);
    EXPECT_EQ(bar.MaxScroll() > 0, size.width < kToolBarContentRight + kToolBarCapWidth);

    ASSERT_NE(g_rightBar, nullptr);
    const CRightBar& right = *g_rightBar;
    EXPECT_GE(right.problemListHeight() / 64, 1);
    EXPECT_GE(right.sentryListHeight() / 64, 1);
    EXPECT_GE(right.y, 130);
    EXPECT_LE(right.y + right.height, size.height + 1);
    EXPECT_LE(right.elementPanelTop() + 300, size.height);
    EXPECT_EQ(right.x + right.width, size.width);
    if (size.width == 900) {
      for (int skin : {SKIN_STARS, SKIN_WHITE}) {
        SetSkin(skin);
        Click(ToolBarOnMouse, 5, 100);  // back to the start
        Shot(("narrow_window_skin" + std::to_string(skin) + ".png").c_str());
        Click(ToolBarOnMouse, size.width - 5, 100);
        Shot(("narrow_window_scrolled_skin" + std::to_string(skin) + ".png").c_str());
      }
    }
  }
}

// The hovered Add Case item lights up with its remaining count, and the
// manage tab draws other items in the bar's rows, in both skins.
TEST_F(ToolBarTest, AHoveredItemLightsAndTheManageTabRedrawsTheBar) {
  SetOption(OptionSwitch::REMAINING_COUNTS, true);
  const CToolBar& t = *g_toolBar;
  for (int skin : {SKIN_STARS, SKIN_WHITE}) {
    SetSkin(skin);
    const std::string s = std::to_string(skin);
    ShowCaseActionBar(kRegionCardBase + 0);
    g_toolBar->itemHover[kItemAddCase] = 0;
    Compose();
    const std::vector<color_t> plain = FramePixels();
    g_toolBar->itemHover[kItemAddCase] = 1;
    Shot(("tool_bar_start_skin" + s + ".png").c_str());
    const int x = t.itemX[kItemAddCase], y = t.itemY[kItemAddCase];
    const Changed lit = ChangedSince(plain, x, y - 5, x + t.itemW[kItemAddCase] + 10, y + t.itemH[kItemAddCase]);
    EXPECT_GT(lit.inside, 0) << "skin " << s;
    EXPECT_EQ(lit.outside, 0) << "skin " << s;

    const std::vector<color_t> start = FramePixels();
    g_topBar->currentTab = MANAGE_TAB;
    LayoutToolBarForCurrentTab();
    Shot(("tool_bar_manage_skin" + s + ".png").c_str());
    EXPECT_GT(ChangedSince(start, t.x0, t.y0, t.x1, t.y1).inside, (t.x1 - t.x0) * (t.y1 - t.y0) / 50)
        << "skin " << s;
    g_topBar->currentTab = START_TAB;
    LayoutToolBarForCurrentTab();
    g_toolBar->itemHover[kItemAddCase] = 0;
  }
  SetOption(OptionSwitch::REMAINING_COUNTS, false);
}

// A hovered toggle, item (with its hint below the bar) or zoom button goes
// back to its plain look once the pointer leaves it where the bar hears of
// no later move: out of the window, or onto the input box its key opened.
// The bar and the hint's rows match a frame with nothing hovered. Driven
// through the real frame loop, both skins.
TEST_F(ToolBarTest, EveryControlLosesItsHoverOnceThePointerLeavesIt) {
  CToolBar& bar = *g_toolBar;
  const auto barPixels = [] {
    std::vector<color_t> rows;
    for (int y = kToolBarHeight; y < 200; ++y)
      for (int x = 0; x < getwidth(g_frameImage); ++x) rows.push_back(Pixel(x, y));
    return rows;
  };
  struct ControlCase {
    const char* name;
    int x, y;
    int32_t* state;
  } controls[] = {
      {"the search toggle", bar.toggles[kIconSearch].x + 25, bar.toggles[kIconSearch].y + 25,
       &g_leftBar->iconStates[kIconSearch]},
      {"Add Case", bar.itemX[kItemAddCase] + 5, bar.itemY[kItemAddCase] + 5, &bar.itemHover[kItemAddCase]},
      {"Pin, with its hint", bar.itemX[kItemPin] + 5, bar.itemY[kItemPin] + 5, &bar.itemHover[kItemPin]},
      {"zoom in", bar.zoomIn.x + 9, bar.zoomIn.y + 10, &bar.zoomInHover},
  };
  struct PathCase {
    const char* name;
    void (*leave)();
  } paths[] = {
      {"out of the window",
       [] {
         input::SetPointerInside(false);
         Frames();
       }},
      {"onto the new note's box, opened by Ctrl+N",
       [] {
         input::Char(14);
         Frames();
         EXPECT_NE(g_newBoxType.load(), -1) << "no box opened";
         MoveTo(g_window.width / 2, g_window.height / 2);
       }},
  };
  for (int skin : {SKIN_STARS, SKIN_WHITE}) {
    SetSkin(skin);
    for (const ControlCase& c : controls) {
      for (const PathCase& p : paths) {
        SCOPED_TRACE(std::string(c.name) + ", " + p.name + ", skin " + std::to_string(skin));
        input::SetPointerInside(true);
        MoveTo(800, 600);
        Frames();
        Compose();
        const std::vector<color_t> idle = barPixels();
        const int32_t plain = *c.state;
        MoveTo(c.x, c.y);
        Frames(2);  // the hover step sees the bar's region a frame after the move
        ASSERT_EQ(*c.state, 1) << "the control does not light under the pointer";
        p.leave();
        Frames(2);
        EXPECT_EQ(*c.state, plain);
        Compose();
        const bool same = barPixels() == idle;
        CloseNewBox();
        EXPECT_TRUE(same) << "the bar differs from the one with nothing hovered";
      }
    }
  }
  input::SetPointerInside(true);
}

}  // namespace
