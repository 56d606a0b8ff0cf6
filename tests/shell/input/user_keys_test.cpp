// Keys and gestures as a user gives them, through the input queue and the
// frame loop: Ctrl+D, Esc during a link drag and with the problem picker
// open, the right-button pan that springs back, the still press that counts
// as long, the card's text menu after drags, a new note or board named
// in its box, and held keys that act once per press. (Ctrl+T is with the timeline's paths in
// view/user_paths_test.cpp.)
#include <functional>
#include <string>

#include "analysis/explorer.h"
#include "board/body/body_layout.h"
#include "board/cards/case_view_hooks.h"
#include "board/cases/link_drag.h"
#include "board/panels/panel_stack.h"
#include "board/panels/problem_picker.h"
#include "board/state/input_state.h"
#include "platform/clock.h"
#include "shell/commands/hover_dwell.h"
#include "shell/input/mouse_state.h"
#include "shell/view/main_view.h"
#include "storage/related_nodes.h"
#include "user_paths_fixture.h"

namespace {

class UserKeysTest : public UserPathsTest {
 protected:
  // A point of the empty board, clear of cards and panels.
  static constexpr int kEmptyX = 900, kEmptyY = 700;
};

// Ctrl+D runs the sort command of the place under the pointer: over a
// card it opens the explorer on that card; over the empty board, whose
// menu has no sort row, it only remembers that there is none.
TEST_F(UserKeysTest, CtrlDSortsWhatThePointerIsOn) {
  PointAt(kEmptyX, kEmptyY);
  ASSERT_EQ(Input().hoverRegion, REGION_EMPTY_BOARD);
  Type(4);
  EXPECT_EQ(Input().lastDefaultCommand, -1);
  EXPECT_EQ(g_explorerState, -1);

  PointAt(Card(1).x + 60, Card(1).y + 60);
  ASSERT_EQ(Input().hoverRegion, CardRegion(1));
  Type(4);
  EXPECT_EQ(Input().lastDefaultCommand, CMD_SORT);
  ASSERT_GE(g_explorerState, 0);
  EXPECT_TRUE(SameCase(g_relationExplorer->root.key, Card(1).ref));
  CloseExplorerIfOpen(g_mainView->input);
}

// Esc during a link drag ends the drag and nothing else, even with the
// menu open; the next Esc closes the menu.
TEST_F(UserKeysTest, EscCancelsALinkDragBeforeTheMenu) {
  RightClick(Card(0).x + 60, Card(0).y + 60);
  ASSERT_EQ(g_autoMenuVisible, 0);
  Type('a');  // 关联(A): the drag starts from the card
  ASSERT_TRUE(LinkDragRunning());
  Menu().Build(REGION_EMPTY_BOARD, kEmptyX, kEmptyY, -1);
  ASSERT_EQ(g_autoMenuVisible, 0);
  Type(27);
  EXPECT_FALSE(LinkDragRunning());
  EXPECT_EQ(g_linkDragKind, -1);
  EXPECT_EQ(g_mainView->mouseState.load(), MouseState::LINK_CANCELLED);
  EXPECT_EQ(g_autoMenuVisible, 0);
  Type(27);
  EXPECT_EQ(g_autoMenuVisible, -1);
  // The card still has no link.
  EXPECT_EQ(+RecordOf(0).linkCount, 0);
}

// A right drag pans the board while it lasts; at the release the board is
// back where it was at the press and no menu opens.
TEST_F(UserKeysTest, ARightDragPansUntilTheReleaseAndSpringsBack) {
  const int32_t ox = g_boardView.originX, oy = g_boardView.originY;
  const int32_t cardX = Card(0).x;
  input::MouseMove(kEmptyX, kEmptyY);
  Frames();
  input::MouseButton(kEmptyX, kEmptyY, mouse_flag_right, true);
  Frames();
  for (int step = 1; step <= 4; ++step) {
    input::MouseMove(kEmptyX - 30 * step, kEmptyY - 20 * step);
    Frames();
  }
  EXPECT_EQ(g_mainView->mouseState.load(), MouseState::RIGHT_PANNING);
  EXPECT_EQ(g_boardView.originX, ox - 120);
  EXPECT_EQ(g_boardView.originY, oy - 80);
  EXPECT_EQ(Card(0).x, cardX - 120);
  input::MouseButton(kEmptyX - 120, kEmptyY - 80, mouse_flag_right, false);
  Frames(2);
  EXPECT_EQ(g_boardView.originX, ox);
  EXPECT_EQ(g_boardView.originY, oy);
  EXPECT_EQ(Card(0).x, cardX);
  EXPECT_EQ(g_autoMenuVisible, -1);
}

// A still left press counts as long only once more than 0.4 s have passed
// on the clock, and then at once; the release ends it.
TEST_F(UserKeysTest, AStillPressIsLongPastFourTenthsOfASecondUntilItsRelease) {
  ManualClock clock;
  CHoverDwell& dwell = g_mainView->hoverDwell;
  MoveTo(kEmptyX, kEmptyY);
  Press(kEmptyX, kEmptyY);
  ASSERT_EQ(g_mainView->mouseState.load(), MouseState::LEFT_PRESSED);
  const uint32_t start = GetTickCount();
  dwell.HoverDwellStep();  // the long-press thread's pass, on this thread
  const uint32_t waited = GetTickCount() - start;
  EXPECT_EQ(dwell.State(), DWELL_LONG_PRESS);
  EXPECT_GT(waited, 400u);
  // 42 counted steps (41 sleeps of 10 ms); fewer when another thread of
  // the program moved the clock on with a sleep of its own meanwhile.
  EXPECT_LE(dwell.Ticks(), 42);
  Release(kEmptyX, kEmptyY);
  EXPECT_EQ(dwell.State(), DWELL_IDLE);
}


// The text menu (copy, cut) on a card follows only a selection its body
// page shows. A drag from the card's link button reaches below the text
// and selects nothing that is drawn; a drag over the text does.
TEST_F(UserKeysTest, TheTextMenuFollowsOnlyASelectionThatIsShown) {
  CCaseView& card = Card(0);
  card.record->page = kPageBody;
  LayoutCaseBody(card, -1);
  Click(card.bodyOriginX + 3, card.bodyOriginY + 3);
  Type("abc");
  auto dragFrom = [](int x, int y, int dx, int dy) {
    static uint32_t later = 0;
    ManualClock clock;
    clock.Advance(later += 5000);
    MoveTo(x, y);
    Press(x, y);
    for (int step = 1; step <= 4; ++step) {
      input::MouseMove(x + dx * step / 4, y + dy * step / 4);
      Frames();
    }
    Release(x + dx, y + dy);
    Frames();
  };
  struct Row {
    const char* name;
    int x, y, dx, dy;
    bool textMenu;
  } rows[] = {
      {"from the link button", card.toolLeft[0] + 10, card.toolTop[0] + 10, 30, 4, false},
      {"over the text", card.bodyOriginX + 2, card.bodyOriginY + card.cellHeight / 2, 2 * card.cellWidth, 0,
       true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    dragFrom(r.x, r.y, r.dx, r.dy);
    Type(27);  // a link drag the button began ends
    RightClick(card.x + 60, card.y + 10);  // the title
    ASSERT_EQ(g_autoMenuVisible, 0);
    EXPECT_EQ(Rows() == "13y,14t", r.textMenu) << Rows();
    Type(27);
  }
}


// With the problem picker open (a dragged case dropped on a problem's
// label) the picker takes every key: one Esc closes it and ends the drag,
// so that no row can link the case after it; another key does nothing.
TEST_F(UserKeysTest, EscClosesTheProblemPickerAndEndsTheDrag) {
  RemoveProblemLabel(0);  // its label shown floating on the empty board
  ASSERT_EQ(OpenProblemLabel(0, kEmptyX, kEmptyY, 1), kLabelOk);
  Frames();
  RightClick(Card(0).x + 60, Card(0).y + 60);
  Type('a');  // 关联(A): the drag starts from the card
  ASSERT_TRUE(LinkDragRunning());
  Click(kEmptyX + 30, kEmptyY + 15);  // dropped on the label
  ASSERT_TRUE(ProblemPickerOpen());
  Type('q');
  EXPECT_TRUE(ProblemPickerOpen());
  EXPECT_TRUE(LinkDragRunning());
  Type(27);
  EXPECT_FALSE(ProblemPickerOpen());
  EXPECT_FALSE(LinkDragRunning());
  EXPECT_EQ(g_linkDragKind, -1);
  // A click where the first row was links nothing.
  Click(kEmptyX + 30, kEmptyY + 15 + 17);
  EXPECT_EQ(+GetProblemRecord(0)->elements[0].nodeCount, 0);
}


// The picker's own link drag takes the left press as any link drag does,
// though the picker stands above it in who takes the input: a press on a
// card while the picker is open neither raises nor focuses the card.
TEST_F(UserKeysTest, APressUnderThePickersLinkDragLeavesTheCardsAlone) {
  RemoveProblemLabel(0);
  ASSERT_EQ(OpenProblemLabel(0, kEmptyX, kEmptyY, 1), kLabelOk);
  Frames();
  RightClick(Card(0).x + 60, Card(0).y + 60);
  Type('a');  // 关联(A): the drag starts from the card
  Click(kEmptyX + 30, kEmptyY + 15);  // dropped on the label
  ASSERT_TRUE(ProblemPickerOpen());
  ASSERT_TRUE(LinkDragRunning());
  PointAt(Card(1).x + 60, Card(1).y + 60);
  ASSERT_EQ(Input().hoverRegion, CardRegion(1));
  ASSERT_NE(g_caseViewOrder[0], 1);
  const int32_t focus = Input().focusRegion;
  Press(Card(1).x + 60, Card(1).y + 60);
  EXPECT_NE(Input().pressRegion, CardRegion(1));
  EXPECT_EQ(Input().focusRegion, focus);
  EXPECT_NE(g_caseViewOrder[0], 1);
  Release(Card(1).x + 60, Card(1).y + 60);
  Type(27);
}

// The usual way to make a note or a board: open the input box, type the
// name, Enter. The box closes and the new thing carries the typed name.
TEST_F(UserKeysTest, ANewNoteOrBoardTakesTheNameTypedIntoItsBox) {
  CBoardManager& m = *g_boardManager;
  struct Row {
    const char* name;
    std::function<void()> open;
    const char* typed;  // GBK
    std::function<std::string()> made;
  } rows[] = {
      {"note by Ctrl+N", [] { Type(14); }, "\xB1\xE3\xC7\xA9" "A",
       [this] {
         const CCaseView* front = g_caseViews[g_caseViewOrder[0]];
         return g_caseViewCount == cases_ + 1 && front ? std::string(front->record->title) : std::string();
       }},
      {"board by the board manager's menu",
       [&m] {
         RightClick(m.x + 30, m.listTop() + 64 * 3 + 20);  // below the rows
         Type('n');
       },
       "\xB0\xE5" "B",
       [] {
         const uint32_t count = g_frameTable[0].header.boardCount;
         const BoardRecord* made = count == 3 ? GetBoardRecord(0, 2) : nullptr;
         return made ? std::string(made->name) : std::string();
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PointAt(kEmptyX, kEmptyY);
    r.open();
    ASSERT_NE(g_newBoxType.load(), -1);
    Type(std::string_view(r.typed));
    Type(13);
    EXPECT_EQ(g_newBoxType.load(), -1);
    EXPECT_EQ(r.made(), r.typed);
  }
}

// A held key that opens a window or makes something acts once per press,
// however many frames the desktop's repeats of it span; the repeats of an
// editing key still edit. The Enter that made the note does not go on to
// type line feeds into it.
TEST_F(UserKeysTest, AHeldShortcutActsOncePerPress) {
  constexpr int kRepeats = 3;  // odd toggles would hide a repeat that acts
  const int cards = g_caseViewCount;
  PointAt(kEmptyX, kEmptyY);
  SetOption(OptionSwitch::QUICK_NOTE, true);
  HoldKey('N', kKeyCtrlN, kRepeats, true);
  SetOption(OptionSwitch::QUICK_NOTE, false);
  ASSERT_EQ(g_caseViewCount, cards + 1);
  const std::string freshBody = ViewBody(*g_caseViews[g_caseViewOrder[0]])->text;

  const struct {
    int key, typed, panel;
  } toggles[] = {{'F', kKeyCtrlF, SEARCH}, {'T', kKeyCtrlT, TIMELINE}};
  for (const auto& t : toggles) {
    SCOPED_TRACE(t.panel);
    const bool shown = PanelIsOpen(t.panel);
    HoldKey(t.key, t.typed, kRepeats, true);
    EXPECT_EQ(PanelIsOpen(t.panel), !shown);
    HoldKey(t.key, t.typed, kRepeats, true);
    EXPECT_EQ(PanelIsOpen(t.panel), shown);
  }

  PointAt(kEmptyX, kEmptyY);
  HoldKey('N', kKeyCtrlN, kRepeats, true);
  ASSERT_EQ(g_newBoxType.load(), BOX_NEW_NOTE);
  Type("ABCD");
  HoldKey(VK_BACK, kKeyBackspace, 2);
  HoldKey(VK_RETURN, kKeyEnter, kRepeats);
  EXPECT_EQ(g_newBoxType.load(), -1);
  ASSERT_EQ(g_caseViewCount, cards + 2);
  const CCaseView& made = *g_caseViews[g_caseViewOrder[0]];
  EXPECT_STREQ(made.record->title, "A");
  EXPECT_EQ(ViewBody(made)->text, freshBody);
}

}  // namespace
