// The popup menu: rows per region, default commands, placement, mouse and
// keys, the auto-status button; a card menu drawn in both skins.
#include <cstring>
#include <functional>
#include <string>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "assistant/assistant_window.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "shell/bars/case_action_bar.h"
#include "shell/bars/top_bar.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "commands_fixture.h"
#include "frame_steps.h"
#include "platform/key_code.h"
#include "storage/product_config.h"

namespace {

// The command fixture needs nothing extra for these menu tests.
class AutoMenuTest : public CommandsTest {};

// Menus on the board manager and the right bar, built where the real
// panels stand.
class PanelMenuTest : public WiredCommandsTest {};

// Captions are spot-checked at a few indices. Each must be non-empty and strictly shorter than
// kCaptionSize, which leaves room for the terminating zero.
TEST_F(AutoMenuTest, CaptionsAreTheCommandSet) {
  EXPECT_STREQ(g_commandCaptions[0], "新建白板(N)...");
  EXPECT_STREQ(g_commandCaptions[56], "新建便签并粘贴...");
  EXPECT_STREQ(g_commandCaptions[102], "关于 Tessaly (A)");
  EXPECT_STREQ(g_commandCaptions[112], "交付助手...");
  for (int i = 0; i < kCommandCount; ++i) {
    EXPECT_GT(std::strlen(g_commandCaptions[i]), 0u) << i;
    EXPECT_LT(std::strlen(g_commandCaptions[i]), static_cast<size_t>(kCaptionSize)) << i;
  }
}

// In `rows`, numbers are command rows, a trailing letter is the row's accelerator and '|' marks a
// separator.
struct RowCase {
  const char* what;
  int region, x, y;
  bool password;
  int frame;
  const char* rows;
};

TEST_F(AutoMenuTest, RowsOfTheFixedRegions) {
  const RowCase cases[] = {
      {"empty board", REGION_EMPTY_BOARD, 300, 300, false, 0, "3n|99q,100w,101e|8,7l"},
      {"empty board, password", REGION_EMPTY_BOARD, 300, 300, true, 0, "3n|99q,100w,101e|9,7l"},
      {"empty board, frame 1", REGION_EMPTY_BOARD, 300, 300, false, 1, "|8,7l"},
      {"top bar", REGION_TOP_BAR, 300, 10, false, 0, "10|7l,33"},
      {"top bar menu button", REGION_TOP_BAR, -319, -407, false, 0, "103|102a"},
      {"tool bar arrange chooser", REGION_TOOL_BAR, -319, -407, false, 0, "99q,100w,101e"},
      {"report", REPORT, 300, 300, false, 0, "106c"},
      {"problem label", kRegionLabelBase + 3, 300, 300, false, 0, "52s,77d|48q,41r"},
      {"explorer, nothing selected", REGION_EXPLORER, 300, 300, false, 0, "36"},
      // The side panels with no row under the pointer offer a new one.
      {"board manager, no row", BOARD_MANAGER, 300, 300, false, 0, "0n"},
      {"right bar, no row", RIGHT_BAR, 300, 300, false, 0, "39n"},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A non-empty lock password swaps row 8 for row 9 on the empty board menu.
    g_workspaceHeader.viewLockPassword[0] = c.password ? 'x' : '\0';
    // In frame 1 the empty board menu keeps only its last group of rows.
    g_currentFrame = c.frame;
    // A tool bar menu needs a chooser kind; 8 selects the arrange chooser. Every other region is
    // built with -1, which asks for the shown menu rather than a default command.
    const int kind = c.region == REGION_TOOL_BAR ? 8 : -1;
    EXPECT_EQ(Menu().Build(c.region, c.x, c.y, kind), -1);
    EXPECT_EQ(Rows(), c.rows);
    // A value of 0 means the menu is shown; -1 means it is hidden.
    EXPECT_EQ(g_autoMenuVisible, 0);
  }
  // The password and the frame are shared globals, so they are put back before the regions below
  // and the later tests.
  g_currentFrame = 0;
  g_workspaceHeader.viewLockPassword[0] = '\0';
  // Regions without a menu, or with nothing under the mouse, show none.
  for (int region : {int{SEARCH}, int{TIMELINE}, int{CASE_ASSESSMENT}, 77}) {
    EXPECT_EQ(Menu().Build(region, 300, 300, -1), -1);
    EXPECT_EQ(g_autoMenuVisible, -1) << region;
    EXPECT_EQ(Menu().rowCount, 0);
  }
}

TEST_F(AutoMenuTest, CardMenusByFormPageAndFrame) {
  CaseRecord& r = RecordOf(0);
  struct CardCase {
    const char* what;
    uint16_t form;
    uint8_t page;
    bool pinned;
    float zoom;
    const char* rows;
  } cases[] = {
      {"title", FORM_TITLE, kPageBody, false, 1.0f, "31,28,29,30|50a|52s,76d,110|26,18|2r,5,4x"},
      {"title, zoomed", FORM_TITLE, kPageBody, true, 1.5f, "31,28,29,30|50a|52s,76d,110|27|2r,5,4x"},
      {"photo", FORM_PHOTO, kPageBody, false, 1.0f,
       "31,28,29,30|50a|52s,76d,110|26,12,18,16|13y,32|19,20|2r"},
      {"map", FORM_MAP, kPageBody, false, 1.0f, "31,28,29,30|26,12,18,17|13y,32|19,20,23,24|2r"},
      {"note, properties page off its lines", FORM_NOTE, kPageProperties, false, 1.0f,
       "31,28,29,30|50a|52s,76d,110|89n|92,93|26,12|2r,5,4x"},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.what);
    r.form = c.form;
    r.page = c.page;
    r.pinned = c.pinned ? 1 : 0;
    g_boardZoom = c.zoom;
    Menu().Build(CardRegion(0), 5, 5, -1);
    EXPECT_EQ(Rows(), c.rows);
    // Unary plus promotes the narrow slot field to int, so a failure prints a number rather than a
    // character.
    EXPECT_EQ(+Menu().targetNode.slot, 0);
    // The menu context records the same node as the menu's target.
    EXPECT_EQ(+g_menuContext.node.slot, 0);
  }
  // The body page adds the paste row the clipboard asks for.
  r.form = FORM_NOTE;
  r.page = kPageBody;
  g_boardZoom = 1.0f;
  ClipboardSetText("x");
  Menu().Build(CardRegion(0), 5, 5, -1);
  EXPECT_EQ(Rows(), "31,28,29,30|50a|52s,76d,110|89n|92,93|15p|26,12|2r,5,4x");
  // A card in another frame opens an empty frame of 190 x 33.
  g_currentFrame = 1;
  Menu().Build(CardRegion(0), 400, 400, -1);
  g_currentFrame = 0;
  EXPECT_EQ(Menu().rowCount, 0);
  EXPECT_EQ(g_autoMenuVisible, 0);
  EXPECT_EQ(Menu().right - Menu().left, 190);
  EXPECT_EQ(Menu().bottom - Menu().top, 33);
}

// A kind from 1 to 4 asks Build for that region's default command, which it returns without
// showing a menu; -1 means the region has no default of that kind.
TEST_F(AutoMenuTest, DefaultCommandsLeaveTheMenuHidden) {
  struct DefaultCase {
    const char* what;
    int region;
    uint16_t form;
    int byKind[4];
  } cases[] = {
      {"note", CardRegion(0), FORM_NOTE, {50, 52, 76, 110}},
      {"title", CardRegion(0), FORM_TITLE, {50, 52, 76, -1}},
      {"problem label", kRegionLabelBase, FORM_NOTE, {-1, 52, -1, -1}},
      {"empty board", REGION_EMPTY_BOARD, FORM_NOTE, {-1, -1, -1, -1}},
  };
  RecordOf(0).page = kPageBody;
  for (const DefaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    RecordOf(0).form = c.form;
    for (int kind = 1; kind <= 4; ++kind) {
      // A menu is shown first, to check that the query after it hides it again.
      Menu().Build(REGION_EMPTY_BOARD, 10, 100, -1);  // a shown menu is closed by a query
      EXPECT_EQ(Menu().Build(c.region, 5, 5, kind), c.byKind[kind - 1]) << kind;
      EXPECT_EQ(g_autoMenuVisible, -1);
    }
  }
}

// Near the bottom-right corner the menu is moved up and left to sit exactly against the window
// edges. Its height is 5 + 28 plus one step per row after the first: 30 after a separator and 23
// otherwise, 162 in all.
TEST_F(AutoMenuTest, ClampedToTheWindowWithTheRowPitchKept) {
  // 3n |99q,100w,101e |8,7l: steps 30, 23, 23, 30, 23.
  Menu().Build(REGION_EMPTY_BOARD, kWidth - 50, kHeight - 20, -1);
  const int height = 5 + 28 + 30 + 23 + 23 + 30 + 23;
  EXPECT_EQ(Menu().bottom, kHeight);
  EXPECT_EQ(Menu().top, kHeight - height);
  EXPECT_EQ(Menu().right, kWidth);
  EXPECT_EQ(Menu().left, kWidth - 190);
  // The first row sits 5 pixels inside the top-left corner, and each later row keeps its step
  // after clamping.
  EXPECT_EQ(Menu().rowX[3], Menu().left + 5);
  EXPECT_EQ(Menu().rowY[3], Menu().top + 5);
  EXPECT_EQ(Menu().rowY[99], Menu().rowY[3] + 30);
  EXPECT_EQ(Menu().rowY[100], Menu().rowY[99] + 23);
  EXPECT_EQ(Menu().rowY[8], Menu().rowY[101] + 30);
  EXPECT_EQ(Menu().rowY[7], Menu().rowY[8] + 23);
}

// A problem's or a sentry's target holds while the entry at its index is
// the one it was taken from: a deletion that moves the next one there ends it.
TEST_F(AutoMenuTest, AProblemOrSentryTargetEndsWhenAnotherTakesItsIndex) {
  // Capture-free lambdas convert to these plain function pointers, so problems and sentries run
  // the same steps.
  struct List {
    const char* name;
    MenuTarget (*of)(int32_t);
    int (*create)(const char*);
    bool (*remove)(int);
  } lists[] = {
      {"problem", MenuTarget::OfProblem, [](const char* name) { return CreateProblem(name); },
       [](int i) { return DeleteProblem(i) == kProblemOk; }},
      {"sentry", MenuTarget::OfSentry,
       [](const char* name) {
         ObjectKey date{};
         MakeObjectKey(0, &date);
         return CreateSentry(name, date);
       },
       [](int i) { return DeleteSentry(i) == kSentryOk; }},
  };
  for (const List& l : lists) {
    SCOPED_TRACE(l.name);
    // The second entry must land right after the first, so index first + 2 lies past the end and
    // yields no target.
    const int first = l.create("甲");
    ASSERT_GE(first, 0);
    ASSERT_EQ(l.create("乙"), first + 1);
    EXPECT_EQ(l.of(first + 2).kind, MenuTarget::Kind::kNone);
    const MenuTarget target = l.of(first);
    ASSERT_NE(target.kind, MenuTarget::Kind::kNone);
    EXPECT_TRUE(target.StillThere());
    // Deleting the first entry moves 乙 into its index; the target must see the change even though
    // something still sits there.
    ASSERT_TRUE(l.remove(first));
    EXPECT_FALSE(target.StillThere());
    // The second deletion leaves the index empty, which must also end the target.
    ASSERT_TRUE(l.remove(first));
    EXPECT_FALSE(target.StillThere()) << "nothing at the index any more";
  }
}

TEST_F(PanelMenuTest, RightBarMenuOpensLeftOfTheClick) {
  CRightBar& bar = *g_rightBar;
  OpenPanel(RIGHT_BAR);
  bar.tab = TAB_PROBLEMS;
  bar.SyncCounts();
  bar.Layout();
  // Row 0's y is the list top plus 64 per row past the first visible row, plus 15 to land inside
  // the row.
  bar.OnMouse(PointerFrame{bar.x + 20, bar.listTop() + 64 * (0 - bar.problemScroll.firstRow) + 15});
  ASSERT_EQ(bar.hoverProblem, 0);
  // Kind 4 over a hovered problem returns the hand-problem command as its default.
  EXPECT_EQ(Menu().Build(RIGHT_BAR, 900, 200, 4), CMD_HAND_PROBLEM);
  Menu().Build(RIGHT_BAR, 900, 200, -1);
  EXPECT_EQ(Rows(), "39n|52s,77d,112|41r,40x");
  // Clicked at x 900, the menu's left edge lands at 720, to the left of the click.
  EXPECT_EQ(Menu().left, 720);
  EXPECT_EQ(g_menuContext.problem, 0);
}

// Two rows share the accelerator n here; pressing N runs both, in row order.
TEST_F(PanelMenuTest, AcceleratorNOverAnEmptyBoardSlotRunsBothRows) {
  // The manager lists frame 0's boards; in frame 1 no board stands behind
  // its second row.
  CBoardManager& m = *g_boardManager;
  OpenPanel(BOARD_MANAGER);
  m.tab = TAB_BOARDS;
  m.Layout();
  // The pointer is placed 40 pixels into row 1, with the scroll taken into account.
  m.OnMouse(Input(), PointerFrame{m.x + 20, m.listTop() + 64 * (1 - m.scroll[TAB_BOARDS].firstRow) + 40});
  ASSERT_EQ(m.hoverRow, 1);
  // In frame 1 slot 1 holds no board, which is what adds row 35 next to row 0.
  g_currentFrame = 1;
  ASSERT_EQ(GetBoardRecord(1, 1), nullptr);
  Menu().Build(BOARD_MANAGER, 100, 200, -1);
  ASSERT_EQ(Rows(), "0n,35n");
  Menu().OnKey(Input(), static_cast<KeyCode>('N'));
  g_currentFrame = 0;
  EXPECT_EQ(g_autoMenuVisible, -1);
  // 0 opened the box for the next free slot, then 35 for slot 1.
  EXPECT_EQ(g_newBoxType, BOX_NEW_BOARD);
  EXPECT_EQ(g_newBox->index, 1);
}

// Every menu a panel or a card page opens for the thing under the pointer,
// with the node it acts on: a row lost, moved or given another accelerator
// or separator shows here.
TEST_F(PanelMenuTest, RowsOfWhatLiesUnderThePointer) {
  // A date-stamped sentry watching case 2 gives the sentry tab a watch row that resolves to a
  // case.
  ObjectKey stamp{};
  MakeObjectKey(kKindDateStamp, &stamp);
  const int sentry = CreateSentry("岗哨", stamp);
  ASSERT_GE(sentry, 0);
  GetSentryRecord(sentry)->watchCount = 1;
  GetSentryRecord(sentry)->watchRefs[0] = Ref(2);
  ASSERT_TRUE(g_searchPanel && g_timelinePanel && g_assistantWindow && g_caseAssessment &&
              g_relationExplorer && g_caseActionBar && g_topBar);
  CCaseView& note = Card(0);
  CaseRecord& rec = RecordOf(0);
  CRightBar& bar = *g_rightBar;
  CBoardManager& manager = *g_boardManager;
  // Closes every panel and clears each hover, list and page state the cases set, so each case
  // starts with only what its own setter adds.
  const auto reset = [&] {
    ClosePanel(RIGHT_BAR);
    bar.hoverProblem = bar.hoverElement = bar.hoverSentry = bar.hoverWatch = -1;
    ClosePanel(BOARD_MANAGER);
    manager.hoverRow = -1;
    ClosePanel(SEARCH);
    g_searchPanel->hits.clear();
    g_timelinePanel->hoveredEntry = -1;
    g_timelinePanel->entries.clear();
    ClosePanel(ASSISTANT);
    ClosePanel(CASE_ASSESSMENT);
    g_caseAssessment->hoveredEntry = -1;
    g_caseAssessment->report.hitEntries.clear();
    g_caseAssessment->report.hoveredNode = -1;
    g_caseAssessment->report.nodeCount = 0;
    g_explorerState = -1;
    g_actionBarVisible = -1;
    rec.form = FORM_NOTE;
    rec.page = kPageBody;
    rec.lockedBottom = 0;
    for (int32_t& row : note.selectedRow) row = -1;
    note.links.count = 0;
  };
  // The pointer stays at 300,300 unless a case's setter moves it.
  struct At {
    int x = 300, y = 300;
  };
  struct Case {
    const char* what;
    int region, kind;
    std::function<void(At&)> set;
    const char* rows;
    NodeRef node;  // kind -1: the menu acts on no case
  };
  const NodeRef none{-1, 0, 0, 0};
  // The right bar on a tab with one row under the pointer (none: no row),
  // the watch list being the sentry's.
  const auto onRightBar = [&bar, sentry](int tab, int32_t CRightBar::*row, int index) {
    // The returned setter captures by value because it is stored in the cases array and runs after
    // this call has returned.
    return [&bar, sentry, tab, row, index](At&) {
      OpenPanel(RIGHT_BAR);
      bar.tab = tab;
      bar.activeSentry = sentry;
      if (row) bar.*row = index;
    };
  };
  // The board manager on a tab with a row under the pointer (-1 none); the
  // previewed board is board 1.
  const auto onManager = [&manager](int tab, int row) {
    // The setter captures tab and row by value for the same reason as the right bar's.
    return [&manager, tab, row](At&) {
      OpenPanel(BOARD_MANAGER);
      manager.tab = tab;
      manager.previewBoard = 1;
      manager.hoverRow = row;
    };
  };
  // The note showing a page with the pointer on one of its lines; the
  // note links to case 2.
  const auto onNoteLine = [&note, &rec](uint8_t page, int list, int line) {
    // Sets the page, gives the note one link to case 2 and selects line `line` of list `list`, so
    // a link line resolves to case 2.
    return [&note, &rec, page, list, line](At&) {
      rec.page = page;
      note.links.count = 1;
      note.links.targets[0] = Ref(2);
      note.selectedRow[list] = line;
    };
  };
  const auto actionBar = [](At& at) {
    FillCaseActionBar(CardRegion(1));
    at = {-319, -407};
  };
  const Case cases[] = {
      {"tool bar status chooser", REGION_TOOL_BAR, 12, actionBar, "31,28,29,30", Ref(1)},
      {"tool bar type chooser", REGION_TOOL_BAR, 17, actionBar, "65|66,67,68,82", Ref(1)},
      {"tool bar importance chooser", REGION_TOOL_BAR, 18, actionBar, "69,70,71,72,73", Ref(1)},
      {"tool bar difficulty chooser", REGION_TOOL_BAR, 19, actionBar, "83,84,85", Ref(1)},
      {"tool bar cognition chooser", REGION_TOOL_BAR, 20, actionBar, "86,87,88", Ref(1)},
      {"assistant, a conversation", ASSISTANT, -1,
       [](At&) {
         OpenPanel(ASSISTANT);
         g_assistantWindow->sessionCount = 1;
         g_assistantWindow->hoveredRow = 0;
       },
       "107n|108x", none},
      {"assessment, a list row", CASE_ASSESSMENT, -1,
       [](At&) {
         OpenPanel(CASE_ASSESSMENT);
         // One hit entry that points at case 2 and is hovered, so the menu targets case 2.
         g_caseAssessment->report.hitEntries.assign(1, ReportHitEntry{0, 0, Ref(2), 0, 0, 0, 0});
         g_caseAssessment->hoveredEntry = 0;
       },
       "31,28,29,30|50a|52s,76d,110|57j", Ref(2)},
      {"assessment, a chart bubble", CASE_ASSESSMENT, -1,
       [](At&) {
         OpenPanel(CASE_ASSESSMENT);
         g_caseAssessment->report.nodeCount = 1;
         g_caseAssessment->report.nodes[0].node = Ref(1);
         g_caseAssessment->report.hoveredNode = 0;
       },
       "31,28,29,30|52s,76d,110|57j", Ref(1)},
      {"right bar, a sentry", RIGHT_BAR, -1, onRightBar(TAB_SENTRIES, &CRightBar::hoverSentry, sentry),
       "78n,81|51a|80r,79x", none},
      {"right bar, a watched case", RIGHT_BAR, -1, onRightBar(TAB_SENTRIES, &CRightBar::hoverWatch, 0),
       "31,28,29,30|50a|52s,76d|57j", Ref(2)},
      {"right bar, sentry tab, no row", RIGHT_BAR, -1, onRightBar(TAB_SENTRIES, nullptr, 0), "78n", none},
      {"right bar, an element", RIGHT_BAR, -1, onRightBar(TAB_PROBLEMS, &CRightBar::hoverElement, 0),
       "|51a|52s|42r", none},
      {"board manager, a case of the shown board", BOARD_MANAGER, -1, onManager(TAB_CASES, 1),
       "31,28,29,30|50a|52s,76d,110|57j|2r,4x", Ref(1)},
      {"board manager, shown board, no row", BOARD_MANAGER, -1, onManager(TAB_CASES, -1), "3n", none},
      {"board manager, a case of the previewed board", BOARD_MANAGER, -1, onManager(TAB_PREVIEW, 2),
       "31,28,29,30|50a|52s,76d,110|57j", NodeRef{0, 0, 1, 2}},
      {"search hit", SEARCH, -1,
       [](At&) {
         OpenPanel(SEARCH);
         g_searchPanel->hits.push_back(SearchHit{0, Ref(1)});
         g_searchPanel->hoverRow = 0;
       },
       "31,28,29,30|50a|52s,76d,110|57j", Ref(1)},
      {"timeline entry", TIMELINE, -1,
       [](At&) {
         CTimelinePanel& t = *g_timelinePanel;
         t.entries.assign(1, TimelineBinding{});
         t.entries[0].ref = Ref(2);
         // Position lists are given one entry each, matching the single timeline entry.
         t.entryX.assign(1, 0);
         t.entryY.assign(1, 0);
         t.hoveredEntry = 0;
       },
       "31,28,29,30|50a|52s,76d,110|57j", Ref(2)},
      {"top bar, the collaboration button", REGION_TOP_BAR, -1,
       [](At& at) {
         // Five pixels inside the collaboration indicator puts the pointer on that button.
         at = {g_topBar->collabIndicator.x + 5, g_topBar->collabIndicator.y + 5};
       },
       "37", none},
      {"explorer, a case node", REGION_EXPLORER, -1,
       [](At&) {
         g_explorerState = 0;
         // The explorer state 0 and a found hover key make the menu act on case 1.
         g_relationExplorer->hoverFound = 1;
         g_relationExplorer->hoverKey = Ref(1);
       },
       "31,28,29,30|52s,76d,110|57j", Ref(1)},
      {"map locked at the bottom", CardRegion(0), -1,
       [&](At&) {
         // With the map locked at the bottom, its menu shows row 25 where an unlocked map shows
         // rows 23 and 24.
         rec.form = FORM_MAP;
         rec.lockedBottom = 0xFF;
       },
       "31,28,29,30|26,12,18,17|13y,32|19,20,25|2r", Ref(0)},
      {"note, a type line", CardRegion(0), -1, onNoteLine(kPageProperties, 0, 0), "65|66,67,68,82", Ref(0)},
      {"note, a cognition line", CardRegion(0), -1, onNoteLine(kPageProperties, 0, 3), "86,87,88", Ref(0)},
      {"note, a link line", CardRegion(0), -1, onNoteLine(kPageLinks, 1, 0),
       "31,28,29,30|74,75|50a|52s,76d,110|57j", Ref(2)},
      {"note, a value line", CardRegion(0), -1, onNoteLine(kPageValues, 2, 0), "95m,96k,91c|92,93|89n|90r,94x",
       Ref(0)},
      {"note, the values page off its lines", CardRegion(0), -1,
       [&](At& at) {
         rec.page = kPageValues;
         // Inside the values page area but above its first line, so no line is under the pointer.
         at = {note.pageAreaLeft + 5, note.pageAreaTop + 5};
       },
       "89n|92,93", Ref(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset runs before each case, and again after the loop so later tests start from clean
    // panels.
    reset();
    At at;
    c.set(at);
    Menu().Build(c.region, at.x, at.y, c.kind);
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(g_autoMenuVisible, 0);
    // Tool bar choosers report the card region whose action bar was filled, not the tool bar.
    if (c.region == REGION_TOOL_BAR) {
      EXPECT_EQ(Menu().region, CardRegion(1));
    }
    if (c.node.kind >= 0) {
      EXPECT_EQ(+Menu().targetNode.frame, +c.node.frame);
      EXPECT_EQ(+Menu().targetNode.board, +c.node.board);
      EXPECT_EQ(+Menu().targetNode.slot, +c.node.slot);
    }
  }
  reset();
}

TEST_F(AutoMenuTest, MouseRowsBorderAndStayingOpen) {
  RecordOf(0).form = FORM_PHOTO;
  Menu().Build(CardRegion(0), 200, 200, -1);
  CAutoMenu& m = Menu();
  // Hover highlights; a click on the border only resets the mouse state.
  m.OnMouse(Input(), m.rowX[CMD_PIN] + 50, m.rowY[CMD_PIN] + 10);
  EXPECT_EQ(m.hover[CMD_PIN], 1);
  // A release on the border, 40 pixels down its left edge, keeps the menu shown and only puts the
  // mouse state back to idle.
  g_mainView->mouseState = MouseState::LEFT_RELEASED;
  Input().leftReleased = 1;
  m.OnMouse(Input(), m.left, m.top + 40);
  EXPECT_EQ(g_autoMenuVisible, 0);
  EXPECT_EQ(g_mainView->mouseState.load(), MouseState::IDLE);
  // 放大 runs and leaves the menu shown.
  Input().leftReleased = 1;
  m.OnMouse(Input(), m.rowX[CMD_ZOOM_IN] + 50, m.rowY[CMD_ZOOM_IN] + 10);
  EXPECT_EQ(g_autoMenuVisible, 0);
  // A row runs and closes: 固定 pins the card.
  Input().leftReleased = 1;
  m.OnMouse(Input(), m.rowX[CMD_PIN] + 50, m.rowY[CMD_PIN] + 10);
  EXPECT_EQ(g_autoMenuVisible, -1);
  EXPECT_EQ(+RecordOf(0).pinned, 1);
  // A click outside closes without running anything.
  Menu().Build(CardRegion(0), 200, 200, -1);
  Input().leftReleased = 1;
  m.OnMouse(Input(), 10, 10);
  EXPECT_EQ(g_autoMenuVisible, -1);
}

TEST_F(AutoMenuTest, AutoStatusButtonSetsAndCancelsThePendingChange) {
  Menu().Build(CardRegion(0), 200, 200, -1);
  CAutoMenu& m = Menu();
  // The auto-status button lies 130 pixels into the status row; hovering it sets autoButtonHover
  // rather than the row's highlight.
  const int x = m.rowX[CMD_STATUS_SERIOUS] + 130, y = m.rowY[CMD_STATUS_SERIOUS] + 10;
  m.OnMouse(Input(), x, y);
  EXPECT_EQ(m.autoButtonHover, 1);
  Input().leftReleased = 1;
  m.OnMouse(Input(), x, y);
  EXPECT_EQ(g_autoMenuVisible, 0);
  ObjectKey now{};
  MakeObjectKey(kKindDateStamp, &now);
  // Dates are stored as year * 10000 + month * 100 + day.
  const int today = now.year * 10000 + now.month * 100 + now.day;
  // A click on the button leaves the menu open, sets the pending target and stamps both dates with
  // today. The file record gets the same date, so the change is stored.
  EXPECT_EQ(+RecordOf(0).autoStatusTarget, 2);
  EXPECT_EQ(+RecordOf(0).autoStatusDate, today);
  EXPECT_EQ(+RecordOf(0).statusChangeDate, today);
  EXPECT_EQ(+FileRecordOf(0).autoStatusDate, today);
  // Another status row retargets; the same one again cancels.
  Input().leftReleased = 1;
  // A second status row's button moves the pending target from 2 to 3.
  m.OnMouse(Input(), m.rowX[CMD_STATUS_WARNING] + 130, m.rowY[CMD_STATUS_WARNING] + 10);
  EXPECT_EQ(+RecordOf(0).autoStatusTarget, 3);
  Input().leftReleased = 1;
  // Clicking the same button again cancels the change: date 0 and target -1.
  m.OnMouse(Input(), m.rowX[CMD_STATUS_WARNING] + 130, m.rowY[CMD_STATUS_WARNING] + 10);
  EXPECT_EQ(+RecordOf(0).autoStatusDate, 0);
  EXPECT_EQ(+RecordOf(0).autoStatusTarget, -1);
}

TEST_F(AutoMenuTest, EscClosesAndAHalfCharacterHoldsTheAccelerators) {
  Menu().Build(CardRegion(0), 200, 200, -1);
  // While half of a double-byte character is pending, the x accelerator is ignored and the menu
  // stays shown.
  g_pendingCharBytes = 1;
  Menu().OnKey(Input(), static_cast<KeyCode>('x'));
  EXPECT_EQ(g_autoMenuVisible, 0);
  g_pendingCharBytes = 0;
  Menu().OnKey(Input(), kKeyEsc);
  EXPECT_EQ(g_autoMenuVisible, -1);
  // Card 0's record still exists, so the earlier x ran nothing.
  EXPECT_NE(GetCaseRecord(NodeRef{0, 0, 0, 0}), nullptr);
}

TEST_F(AutoMenuTest, RightClickOnACardOpensItsMenuAndDrawsIt) {
  for (int skin : {2, 3}) {
    SetSkin(skin);
    // The view is laid out again and the row images rebuilt, so the menu is drawn in the skin just
    // set.
    RelayoutMainView(kWidth, kHeight);
    Menu().BuildRowImages();
    ClipboardSetText("x");
    RecordOf(1).page = kPageBody;
    // The hover region must be card 1 for OpenAutoMenu to show its menu there.
    Input().hoverRegion = CardRegion(1);
    OpenAutoMenu(CardRegion(1), Card(1).x + 30, Card(1).y + 40);
    ASSERT_TRUE(AutoMenuShown());
    Menu().OnMouse(Input(), Menu().rowX[CMD_SORT] + 40, Menu().rowY[CMD_SORT] + 10);
    Compose();
    // A highlighted row and the border are drawn where the menu says.
    const color_t highlighted = skin == 2 ? 0xff243e51 : 0xffeaeced;
    // A pixel inside the hovered sort row must have that skin's highlight colour.
    EXPECT_EQ(Pixel(Menu().rowX[CMD_SORT] + 100, Menu().rowY[CMD_SORT] + 20), highlighted);
    SaveFrame(skin == 2 ? "card_menu_stars.png" : "card_menu_white.png");
    Menu().Close(Input());
  }
}

}  // namespace

namespace {

// Through the real frame loop and the headless input queues.
class MenuInputTest : public CommandsTest, public FrameSteps {
 protected:
  MenuInputTest() { caseY_ = 200; }
  void PrepareHeader() override {
    CommandsTest::PrepareHeader();
    HideSidePanels();
  }
  // Both the queued headless input and the routing state are cleared after the base setup, so no
  // events or routing from earlier tests reach this one.
  void SetUp() override {
    CommandsTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
  }
  // Queued input is cleared before the base teardown, so nothing carries over to the next test.
  void TearDown() override {
    input::Reset();
    CommandsTest::TearDown();
  }
};

TEST_F(MenuInputTest, ARightClickOpensTheCardMenuAndItsAcceleratorRuns) {
  Frames(2);
  const CaseViewRect& card = g_caseViewRects[0];
  const int x = card.x0 + 60, y = card.y0 + 14;
  // Move, press and release each get their own frame, so the loop handles them in order; the menu
  // is checked only after the release.
  input::MouseMove(x, y);
  Frames();
  input::MouseButton(x, y, mouse_flag_right, true);
  Frames();
  input::MouseButton(x, y, mouse_flag_right, false);
  Frames();
  ASSERT_EQ(g_autoMenuVisible, 0);
  EXPECT_EQ(Menu().region, CardRegion(0));
  // X is an accelerator of the card menu, fed as a char message through the same queue.
  input::Char('X');
  Frames();
  EXPECT_EQ(g_autoMenuVisible, -1);
  // Afterwards the board holds one case and slot 0 reads 卡1.
  EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 1u);
  EXPECT_STREQ(RecordOf(0).title, "卡1");
}

}  // namespace
