// Typing, undo and paste in a card body through the headless input queues
// and the real frame loop; what was typed survives a board switch; the
// caret blinks, also at rest; a dragged selection copies what it shows.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/explorer.h"
#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/autosave_sync.h"
#include "board/state/app_state.h"
#include "board/state/board_switch.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/pending_char.h"
#include "shell/bars/ticker.h"
#include "shell/boxes/rename_box.h"
#include "shell/entry/animation_mode.h"
#include "shell/input/input_routing.h"
#include "storage/object_key.h"
#include "storage/store_writer.h"

namespace {

class BodyEditingTest : public MainViewTest, public FrameSteps {
 protected:
  void PrepareHeader() override {
    HideSidePanels();
    slot_ = AddCase("甲", 100, 200);
  }
  void SetUp() override {
    MainViewTest::SetUp();
    input::Reset();
    ResetInputRouting(*g_mainView);
    g_animationMode = ANIM_NONE;
    clipboard_memory::Clear();
  }
  void TearDown() override {
    clipboard_memory::Clear();
    input::Reset();
    MainViewTest::TearDown();
  }
  static void Click(int x, int y) {
    input::MouseMove(x, y);
    Frames();
    input::MouseButton(x, y, mouse_flag_left, true);
    Frames();
    input::MouseButton(x, y, mouse_flag_left, false);
    Frames();
  }
  static void Type(const std::string& bytes) {
    for (unsigned char c : bytes) {
      input::Char(c);
      Frames();
    }
  }
  // One key as the window delivers it: a held Ctrl, the key's press (a
  // navigation key) and its character (a control code or a letter).
  struct Press {
    bool ctrl = false;
    int virtualKey = 0;
    int character = -1;
  };
  static Press Key(int virtualKey) { return {false, virtualKey, -1}; }
  static Press Char(int character) { return {false, 0, character}; }
  static Press Ctrl(int keyOrLetter) {
    if (keyOrLetter >= 'A' && keyOrLetter <= 'Z') return {true, keyOrLetter, keyOrLetter - 'A' + 1};
    return {true, keyOrLetter, -1};
  }
  // Paced, each press and release in a frame of its own; or as a quick hand
  // (or a tool) sends them, every event before the next frame: a chord's
  // keys are up again before the program reads its press.
  static void Send(const std::vector<Press>& keys, bool atOnce = false) {
    for (const Press& k : keys) {
      if (k.ctrl) input::KeyDown(VK_CONTROL);
      if (k.virtualKey != 0) input::KeyDown(k.virtualKey);
      if (k.character >= 0) input::Char(static_cast<uint8_t>(k.character));
      if (!atOnce) Frames();
      if (k.virtualKey != 0) input::KeyUp(k.virtualKey);
      if (k.ctrl) input::KeyUp(VK_CONTROL);
      if (!atOnce) Frames();
    }
    if (atOnce) Frames();
  }
  std::string BodyText() { return GetCaseBody(NodeRef{0, 0, 0, slot_})->text; }
  // The card turned to its body page; null when it was not made.
  CCaseView* CardOnItsBodyPage() {
    Frames(2);
    CCaseView* card = g_caseViews[slot_];
    if (!card) return nullptr;
    card->record->page = kPageBody;
    LayoutCaseBody(*card, -1);
    Frames();
    return card;
  }
  // The card as a frame shows it with the caret's blink in that phase.
  static std::vector<color_t> CardPixels(const CCaseView& card, int32_t phase) {
    if (g_caretBlink.Peek() != phase) g_caretBlink.Flip();
    Frames();
    std::vector<color_t> pixels;
    for (int y = card.y; y < card.y + card.height; ++y)
      for (int x = card.x; x < card.x + card.width; ++x) pixels.push_back(getpixel(x, y, g_frameImage));
    return pixels;
  }
  int slot_ = 0;
};

TEST_F(BodyEditingTest, TypedTextUndoAndPasteSurviveABoardSwitch) {
  CCaseView* card = CardOnItsBodyPage();
  ASSERT_NE(card, nullptr);
  // A click in the body focuses the card and puts the caret there.
  Click(card->bodyOriginX + 3, card->bodyOriginY + 3);
  ASSERT_EQ(Input().focusRegion, kRegionCardBase + slot_);
  Type("ab\xB0\xA1");
  EXPECT_EQ(BodyText().substr(0, 4), "ab\xB0\xA1");
  Type("x");
  Type("\x1A");  // Ctrl+Z takes the x back
  EXPECT_EQ(BodyText().substr(0, 5), "ab\xB0\xA1\n");
  ASSERT_TRUE(ClipboardSetText("\xC4\xE3hi"));
  Type("\x16");  // Ctrl+V
  const std::string typed = "ab\xB0\xA1\xC4\xE3hi";
  EXPECT_EQ(BodyText().substr(0, typed.size()), typed);

  // Away to a fresh load of the board and back: the body was saved.
  g_boardLoadProgress = 0;
  BoardLoadThread(0);
  Frames(2);
  ASSERT_NE(g_caseViews[slot_], nullptr);
  EXPECT_EQ(BodyText().substr(0, typed.size()), typed);
  const ObjectKey key = g_caseViews[slot_]->record->ownKey;
  std::string path, saved;
  ASSERT_EQ(ObjectKeyToPath(key.kind, &path, &key, 1), kPathBuilt);
  FinishStoreWrites();
  ASSERT_TRUE(ReadWholeFile(path, &saved));
  EXPECT_EQ(saved.substr(0, typed.size()), typed);
}

// The body's caret blinks with the ticker's phase: the card looks different
// with the phase on and off, and a box in front hides the caret.
TEST_F(BodyEditingTest, TheCaretBlinks) {
  CCaseView* card = CardOnItsBodyPage();
  ASSERT_NE(card, nullptr);
  Click(card->bodyOriginX + 3, card->bodyOriginY + 3);
  Type("ab");
  auto cardPixels = [card](int32_t phase) { return CardPixels(*card, phase); };
  const std::vector<color_t> on = cardPixels(1);
  EXPECT_NE(on, cardPixels(0));
  EXPECT_EQ(on, cardPixels(1));
  // Behind a box the page is drawn without its caret. (The hover pass then
  // belongs to the box and renders no card, so the page is rendered here.)
  g_renameBoxOpen = 1;
  card->RenderPage(0);
  RequestRedraw();
  EXPECT_NE(on, cardPixels(1));
  g_renameBoxOpen = 0;
}

// A card that lost the keys (Ctrl+F gave them to the search panel) shows
// no caret, with the pointer on the card or away from it; a click back in
// its body brings the blinking caret back.
TEST_F(BodyEditingTest, ACardWithoutTheKeysShowsNoCaret) {
  // Each click a second after the last, never a double click; the clock
  // stands in only for the click's frames.
  const auto clickAgain = [](int x, int y) {
    static uint32_t later = 0;
    later += 1000;
    ManualClock clock;
    clock.Advance(later);
    Click(x, y);
  };
  CCaseView* card = CardOnItsBodyPage();
  ASSERT_NE(card, nullptr);
  const int bodyX = card->bodyOriginX + 3, bodyY = card->bodyOriginY + 3;
  clickAgain(bodyX, bodyY);
  Type("ab");
  auto cardPixels = [card](int32_t phase) { return CardPixels(*card, phase); };
  const struct {
    const char* where;
    int x, y;
  } rests[] = {{"on the card", bodyX, bodyY}, {"away", 900, 700}};
  for (const auto& rest : rests) {
    SCOPED_TRACE(rest.where);
    MoveTo(rest.x, rest.y);
    const std::vector<color_t> caretOff = cardPixels(0);
    ASSERT_NE(cardPixels(1), caretOff) << "no caret while the card has the keys";
    input::Char(6);  // Ctrl+F
    Frames();
    ASSERT_EQ(Input().focusRegion, SEARCH);
    EXPECT_EQ(cardPixels(1), caretOff);
    EXPECT_EQ(cardPixels(0), caretOff);
    input::Char(6);
    Frames();
    clickAgain(bodyX, bodyY);
    ASSERT_TRUE(IsCardRegion(Input().focusRegion));
  }
  MoveTo(bodyX, bodyY);
  EXPECT_NE(cardPixels(1), cardPixels(0));
}

// A caret key moves away from a finished selection and leaves it behind:
// the paste or the typed character lands at the caret, and the autosave
// writes that body. Each row types, selects all and copies, then its keys,
// paced and then all at once.
TEST_F(BodyEditingTest, CaretKeysLeaveTheSelectionBehind) {
  struct Row {
    const char* name;
    const char* typed;  // before Ctrl+A and Ctrl+C; \r is Enter
    std::vector<Press> keys;
    const char* body;
  };
  const Press paste = Ctrl('V'), ctrlEnd = Ctrl(VK_END), ctrlHome = Ctrl(VK_HOME);
  const Row rows[] = {
      // Without a caret move the paste replaces what is selected.
      {"no move", "abc", {paste}, "abc\n\n\n\n\n"},
      {"Ctrl+End", "abc", {ctrlEnd, paste}, "abcabc\n\n\n\n\n"},
      {"End", "abc", {Key(VK_END), paste}, "abcabc\n\n\n\n\n"},
      {"Ctrl+Home", "abc", {ctrlHome, paste}, "abc\n\nabc\n\n\n"},
      {"Home", "abc", {Key(VK_HOME), paste}, "abc\n\nabc\n\n\n"},
      {"Left", "abc", {Key(VK_LEFT), paste}, "ababc\n\nc\n\n\n"},
      // These find no place to go in one line, yet leave the selection.
      {"Right", "abc", {Key(VK_RIGHT), paste}, "abcabc\n\n\n\n\n"},
      {"Up", "abc", {Key(VK_UP), paste}, "abcabc\n\n\n\n\n"},
      {"Down", "abc", {Key(VK_DOWN), paste}, "abcabc\n\n\n\n\n"},
      {"Page Up", "abc", {Key(VK_PRIOR), paste}, "abcabc\n\n\n\n\n"},
      {"Page Down", "abc", {Key(VK_NEXT), paste}, "abcabc\n\n\n\n\n"},
      {"typed after Ctrl+End", "abc", {ctrlEnd, Char('x')}, "abcx\n\n\n"},
      {"two lines, Ctrl+End", "ab\rcd", {ctrlEnd, paste}, "ab\ncdab\ncd\n\n\n\n\n"},
      {"two lines, Ctrl+Home Down", "ab\rcd", {ctrlHome, Key(VK_DOWN), paste}, "ab\nab\ncd\n\ncd\n\n\n"},
      {"two lines, Up", "ab\rcd", {Key(VK_UP), paste}, "abab\ncd\n\n\ncd\n\n\n"},
      // Undo changes the text under the selection: the paste goes to the
      // restored caret.
      {"Ctrl+Z", "abc", {Ctrl('Z'), paste}, "ababc\n\n\n\n\n"},
      {"Ctrl+Home after a paste", "one", {ctrlEnd, paste, ctrlHome, Char('X')}, "Xoneone\n\n\n\n\n"},
  };
  CCaseView* card = CardOnItsBodyPage();
  ASSERT_NE(card, nullptr);
  const ObjectKey key = card->record->ownKey;
  std::string path;
  ASSERT_EQ(ObjectKeyToPath(key.kind, &path, &key, 1), kPathBuilt);
  for (const bool atOnce : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name + std::string(atOnce ? ", at once" : ", paced"));
      std::memset(GetCaseBody(card->ref)->text, 0, kCaseBodySize);
      card->record->caretOffset = 0;
      LayoutCaseBody(*card, -1);
      clipboard_memory::Clear();
      Click(card->bodyOriginX + 3, card->bodyOriginY + 3);
      Type(row.typed);
      Send({Ctrl('A'), Ctrl('C')}, atOnce);
      // Every line but the last: the typed lines and one closing line feed.
      std::string lines = row.typed, copied;
      std::replace(lines.begin(), lines.end(), '\r', '\n');
      ASSERT_TRUE(ClipboardGetText(&copied));
      ASSERT_EQ(copied, lines + "\n\n");
      Send(row.keys, atOnce);
      EXPECT_EQ(BodyText(), row.body);
      // The frame steps end each loop with the quit state, which no save passes.
      g_appState = RUNNING;
      EXPECT_EQ(AutosavePass(), 1);
      std::string saved;
      FinishStoreWrites();
      ASSERT_TRUE(ReadWholeFile(path, &saved));
      EXPECT_EQ(std::string(saved.c_str()), row.body);  // the body file holds the text up to its NUL
    }
  }
}


// Ctrl+C in a card's body with nothing selected leaves the clipboard as the
// user filled it elsewhere.
TEST_F(BodyEditingTest, CopyWithNothingSelectedKeepsTheClipboard) {
  CCaseView* card = CardOnItsBodyPage();
  ASSERT_NE(card, nullptr);
  Click(card->bodyOriginX + 3, card->bodyOriginY + 3);
  Type("abc");
  ASSERT_TRUE(ClipboardSetText("elsewhere"));
  Send({Ctrl('C')});
  std::string copied;
  ASSERT_TRUE(ClipboardGetText(&copied));
  EXPECT_EQ(copied, "elsewhere");
}

// With nothing moving the frame loop rests and composes only when the
// caret turns. Closing the relation explorer with its close button ends
// every movement at once; the body's caret goes on blinking after it.
TEST_F(BodyEditingTest, TheCaretBlinksAtRestAfterTheExplorerCloses) {
  CCaseView* card = CardOnItsBodyPage();
  ASSERT_NE(card, nullptr);
  Click(card->bodyOriginX + 3, card->bodyOriginY + 3);
  Type("ab");
  OpenExplorerForCase(card->ref);
  Frames(3);
  {
    // Far from the click in the body: no double click. The close button
    // lies at the explorer's right, 50 to 21 pixels above its control pad.
    ManualClock clock;
    clock.Advance(5000);
    const CRelationExplorer& e = *g_relationExplorer;
    Click(e.canvasWidth - 20, e.controls.padY - 35);
    Frames();  // the hover step reads the release as a click
  }
  ASSERT_FALSE(ExplorerIsOpen());
  input::MouseMove(1200, 400);  // the empty board
  auto cardPixels = [card] {
    std::vector<color_t> pixels;
    for (int y = card->y; y < card->y + card->height; ++y)
      for (int x = card->x; x < card->x + card->width; ++x) pixels.push_back(getpixel(x, y, g_frameImage));
    return pixels;
  };
  // Two seconds for the input to settle, then four turns of the caret a
  // second apart, each shot taken just before the turn.
  std::vector<std::vector<color_t>> shots;
  RunFramesWhile([&](int frame) {
    if (frame >= 60 && frame % 30 == 0) {
      shots.push_back(cardPixels());
      g_caretBlink.Flip();
    }
    return shots.size() < 5;
  });
  for (size_t i = 1; i < shots.size(); ++i) {
    EXPECT_NE(shots[i], shots[i - 1]) << "turn " << i;
    if (i >= 2) {
      EXPECT_EQ(shots[i], shots[i - 2]) << "turn " << i;
    }
  }
}


// A drag in the body copies what it highlights: from the press, wherever
// the caret stood before (here at the end of the first line), up to the
// pointer's column, and a line feed only where the selection goes on past it.
TEST_F(BodyEditingTest, ADraggedSelectionCopiesWhatItHighlights) {
  CCaseView* card = CardOnItsBodyPage();
  ASSERT_NE(card, nullptr);
  Click(card->bodyOriginX + 3, card->bodyOriginY + 3);
  Type("abc\rdef");
  ASSERT_EQ(BodyText().substr(0, 8), "abc\ndef\n");
  const int cw = card->cellWidth, ch = card->cellHeight;
  auto at = [card, cw, ch](int column, int row) {
    return std::pair<int, int>{card->bodyOriginX + column * cw + 2, card->bodyOriginY + row * ch + ch / 2};
  };
  struct Row {
    const char* name;
    int fromColumn, fromRow, toColumn, toRow;
    const char* copied;
    int pressNudge = 0;  // pixels the press lies left of the column's point
  } rows[] = {
      {"within the first line", 0, 0, 2, 0, "ab"},
      // The page's 6-pixel margin before the first letter anchors before it.
      {"from the margin's left end", 0, 0, 20, 0, "abc", 7},
      {"from the margin's right end", 0, 0, 20, 0, "abc", 3},
      {"past the first line's end", 0, 0, 20, 0, "abc"},
      {"into the second line", 0, 0, 1, 1, "abc\nd"},
      {"past the second line's end", 0, 0, 20, 1, "abc\ndef"},
      {"onto the empty line below", 0, 0, 0, 2, "abc\ndef\n"},
      {"leftward within a line", 2, 1, 0, 1, "de"},
      {"up into the line above", 2, 1, 1, 0, "bc\nde"},
      {"ending on the caret's old place", 1, 0, 3, 0, "bc"},
  };
  uint32_t later = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ManualClock clock;  // each press a second after the last: no double click
    Send({Ctrl(VK_HOME), Key(VK_END)});
    ASSERT_EQ(card->bodyLayout.caretOffset, 3);
    auto [x0, y0] = at(r.fromColumn, r.fromRow);
    x0 -= r.pressNudge;
    const auto [x1, y1] = at(r.toColumn, r.toRow);
    clock.Advance(later += 1000);
    input::MouseMove(x0, y0);
    Frames();
    input::MouseButton(x0, y0, mouse_flag_left, true);
    Frames();
    input::MouseMove(x0 + 1, y0);  // a hand's first step stays on what it pressed
    Frames();
    input::MouseMove((x0 + x1) / 2, (y0 + y1) / 2);
    Frames();
    input::MouseMove(x1, y1);
    Frames();
    input::MouseButton(x1, y1, mouse_flag_left, false);
    Frames();
    ASSERT_EQ(card->bodyLayout.selectionState, 2);
    clipboard_memory::Clear();
    Send({Ctrl('C')});
    std::string copied;
    ASSERT_TRUE(ClipboardGetText(&copied));
    EXPECT_EQ(copied, r.copied);
    // The release left the caret at the pointer; a click clears the
    // selection for the next row.
    clock.Advance(later += 1000);
    Click(x1, y1);
    ASSERT_EQ(card->bodyLayout.selectionState, 0);
  }
}

}  // namespace
