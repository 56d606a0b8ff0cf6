// The body editor's keys on small note cards built by the test: double-byte
// pairs, link-line removal, the selection's copy and deletion, undo and the
// length limits.
#include <cstring>
#include <string>

#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/body/body_mouse.h"
#include "board/cases/case_clipboard.h"
#include "board_fixture.h"
#include "platform/clipboard.h"
#include "platform/pending_char.h"
#include "storage/capacities.h"

namespace {

class BodyEditorTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    MakeWorkspace();
    slot_ = AddCase("editor");
    clipboard_memory::Clear();
  }
  void TearDown() override {
    clipboard_memory::Clear();
    BoardTest::TearDown();
  }
  CaseBody* Body() { return GetCaseBody(NodeRef{0, 0, 0, slot_}); }
  std::string Text() { return Body()->text; }
  // A note card on its body page over `text`, caret at `caret`.
  CCaseView* Note(const std::string& text, int32_t caret = 0, int form = FORM_NOTE) {
    std::memset(Body()->text, 0, sizeof Body()->text);
    std::memcpy(Body()->text, text.data(), text.size());
    CCaseView* view = Card(slot_);
    CaseRecord* r = view->record;
    r->page = kPageBody;
    r->form = static_cast<uint16_t>(form);
    r->caretOffset = caret;
    r->rememberedColumn = -1;
    view->cellWidth = 7;
    view->editorWidth = 700;
    LayoutCaseBody(*view, -1);
    return view;
  }
  void Keys(CCaseView* v, std::initializer_list<int32_t> codes) {
    for (int32_t c : codes) EditCommand(*v, static_cast<KeyCode>(c));
  }
  void SetSlot(int slot, int type, const char* target) {
    CaseContentSlot& s = Record(slot_)->contents[slot];
    s.type = type;
    std::strcpy(s.title, "t");
    std::strcpy(s.target, target);
  }
  // Selects laid-out line i from column a to b (b exclusive, or the line's
  // last byte included).
  static void Select(CCaseView* v, int32_t i, int32_t a, int32_t b) {
    BodyLine& line = v->bodyLayout.lines[i];
    line.selected = 1;
    line.selStart = static_cast<int16_t>(a);
    line.selEnd = static_cast<int16_t>(b);
    v->bodyLayout.selectionState = 2;
  }
  int slot_ = 0;
};

TEST_F(BodyEditorTest, DoubleBytePairsArriveWholeAndLeaveWhole) {
  CCaseView* v = Note("ab\n", 1);
  EditCommand(*v, static_cast<KeyCode>(0xB0));
  EXPECT_EQ(Text(), "ab\n\n\n");  // the lead byte waits
  EditCommand(*v, static_cast<KeyCode>(0xA1));
  EXPECT_EQ(Text(), "a\xB0\xA1" "b\n\n\n");
  EXPECT_EQ(v->bodyLayout.caretOffset, 3);
  Keys(v, {kKeyLeft});
  EXPECT_EQ(v->bodyLayout.caretOffset, 1);
  Keys(v, {kKeyRight});
  EXPECT_EQ(v->bodyLayout.caretOffset, 3);
  Keys(v, {kKeyBackspace});
  EXPECT_EQ(Text(), "ab\n\n\n");
  EXPECT_EQ(v->bodyLayout.caretOffset, 1);
  // Delete takes the pair at the caret whole.
  v = Note("\xB0\xA1z\n", 0);
  Keys(v, {kKeyDelete});
  EXPECT_EQ(Text(), "z\n\n\n");
  // A GBK byte on a link line is dropped and nothing stays pending.
  SetSlot(1, kContentFile, "/tmp/a.txt");
  v = Note("**fle:01\nx\n", 0);
  Keys(v, {0xB0, 'q'});
  EXPECT_EQ(g_pendingCharBytes, 0);
  EXPECT_EQ(Text(), "**fle:01\nx\n");
}

// What the typist typed right before the caret, which a merge landing
// under it keeps to: typing adds to it, Backspace takes from it, and a
// caret moved away has none.
TEST_F(BodyEditorTest, TheTypingRightBeforeTheCaretIsCounted) {
  CCaseView* v = Note("ab\n", 2);
  EXPECT_EQ(TypedBeforeCaret(v->bodyLayout), 0);
  Keys(v, {'x', 'y', 'z'});
  EXPECT_EQ(TypedBeforeCaret(v->bodyLayout), 3);
  Keys(v, {kKeyBackspace});
  EXPECT_EQ(TypedBeforeCaret(v->bodyLayout), 2);
  Keys(v, {kKeyBackspace, kKeyBackspace, kKeyBackspace});  // past its typing
  EXPECT_EQ(Text(), "a\n\n\n");
  EXPECT_EQ(TypedBeforeCaret(v->bodyLayout), 0);
  Keys(v, {'q', kKeyLeft});
  EXPECT_EQ(TypedBeforeCaret(v->bodyLayout), 0);
  Keys(v, {'w'});  // typed elsewhere: only that
  EXPECT_EQ(Text(), "awq\n\n\n");
  EXPECT_EQ(TypedBeforeCaret(v->bodyLayout), 1);
}

TEST_F(BodyEditorTest, LinkLinesGoWholeAndFreeTheirSlot) {
  SetSlot(1, kContentFile, "/tmp/a.txt");
  // Backspace right after the link line.
  CCaseView* v = Note("ab\n**fle:01\ncd\n", 12);
  Keys(v, {kKeyBackspace});
  EXPECT_EQ(Text(), "ab\ncd\n\n\n");
  EXPECT_EQ(Record(slot_)->contents[1].type, 0);
  EXPECT_EQ(Record(slot_)->contents[1].target[0], 0);
  // Delete on the link line removes that line.
  SetSlot(2, kContentWebLink, "http://127.0.0.1/");
  v = Note("ab\n**htp:02\ncd\n", 3);
  ASSERT_EQ(v->bodyLayout.caretLine, 1);
  Keys(v, {kKeyDelete});
  EXPECT_EQ(Text(), "ab\ncd\n\n\n");
  EXPECT_EQ(Record(slot_)->contents[2].type, 0);
  // Backspace on a link line under text takes the text's last character.
  SetSlot(1, kContentFile, "/tmp/a.txt");
  v = Note("ab\n**fle:01\n", 3);
  Keys(v, {kKeyBackspace});
  EXPECT_EQ(Text(), "a\n**fle:01\n\n\n");
  EXPECT_EQ(Record(slot_)->contents[1].type, kContentFile);
  // Enter on a link line opens an empty line above it; typing there is
  // refused while the caret stands on the link line.
  v = Note("**fle:01\n", 0);
  Keys(v, {kKeyEnter});
  EXPECT_EQ(Text(), "\n**fle:01\n\n\n");
  EXPECT_EQ(v->bodyLayout.caretLine, 1);
  Keys(v, {'x'});
  EXPECT_EQ(Text(), "\n**fle:01\n\n\n");
  // Left from after a link line goes to its start; Right steps over it.
  v = Note("**fle:01\nz\n", 9);
  Keys(v, {kKeyLeft});
  EXPECT_EQ(v->bodyLayout.caretOffset, 0);
  Keys(v, {kKeyRight});
  EXPECT_EQ(v->bodyLayout.caretOffset, 9);
}

TEST_F(BodyEditorTest, CopyGivesLinesAndTargets) {
  SetSlot(4, kContentImage, "pics/a.png");
  CCaseView* v = Note("first\n**img:04\nlast\n", 0);
  Select(v, 0, 0, 5);
  Select(v, 1, 0, 0);
  Select(v, 2, 0, 4);  // up to the line feed, which the highlight does not show
  Keys(v, {kKeyCtrlC});
  std::string got;
  ASSERT_TRUE(ClipboardGetText(&got));
  EXPECT_EQ(got, "first\n\r\npics/a.png\r\nlast");
  // Without a selection the clipboard keeps what it held.
  ClearSelection(*v);
  Keys(v, {kKeyCtrlC});
  ASSERT_TRUE(ClipboardGetText(&got));
  EXPECT_EQ(got, "first\n\r\npics/a.png\r\nlast");
}

TEST_F(BodyEditorTest, DeletingASelectionKeepsTheRest) {
  SetSlot(3, kContentFile, "/tmp/b.txt");
  CCaseView* v = Note("hello\n**fle:03\nworld\ntail\n", 0);
  Select(v, 0, 2, 5);
  Select(v, 1, 0, 0);
  Select(v, 2, 0, 2);
  Keys(v, {kKeyBackspace});
  EXPECT_EQ(Text(), "herld\ntail\n\n\n");
  EXPECT_EQ(v->bodyLayout.caretOffset, 2);
  EXPECT_EQ(Record(slot_)->contents[3].type, 0);
  EXPECT_EQ(v->bodyLayout.selectionState, 0);
  // Text past the 80 laid-out lines survives a deletion.
  std::string body;
  for (int i = 0; i < 120; ++i) body += "L" + std::to_string(i) + "\n";
  v = Note(body, 0);
  ASSERT_EQ(v->bodyLayout.lineCount, kBodyLines);
  Select(v, 0, 0, 2);  // "L0", its line feed left
  Keys(v, {'Z'});       // typing over the selection replaces it
  EXPECT_EQ(Text().substr(0, 6), "Z\nL1\nL");
  EXPECT_EQ(Text().substr(Text().size() - 7), "L119\n\n\n");
}

TEST_F(BodyEditorTest, UndoRestoresTheBodyOnlyOnNotes) {
  CCaseView* v = Note("x\n", 1);
  Keys(v, {'a', 'b'});
  EXPECT_EQ(Text(), "xab\n\n\n");
  Record(slot_)->status = STATUS_SERIOUS;
  Keys(v, {kKeyCtrlZ});
  EXPECT_EQ(Text(), "xa\n\n\n");
  Keys(v, {kKeyCtrlZ, kKeyCtrlZ});
  EXPECT_EQ(Text(), "x\n\n\n");
  EXPECT_EQ(v->body.dirty.load(), 1);
  Keys(v, {kKeyCtrlY});
  EXPECT_EQ(Text(), "xa\n\n\n");
  EXPECT_EQ(Record(slot_)->status, STATUS_SERIOUS);
  // A title card ignores both keys.
  v = Note("t\n", 1, FORM_TITLE);
  Keys(v, {'q', kKeyCtrlZ});
  EXPECT_EQ(Text(), "tq\n\n\n");
}

TEST_F(BodyEditorTest, LimitsEndCommandsSilently) {
  // 65500 bytes: typing, Enter and a pair do nothing.
  std::string full(65497, 'x');
  full += "\n\n\n";
  CCaseView* v = Note(full, 10);
  Keys(v, {'a', kKeyEnter, 0xB0, 0xA1});
  EXPECT_EQ(Text().size(), full.size());
  // Down does nothing on the last three lines; Up on line 0 neither.
  v = Note("a\nb\nc\n\n\n", 0);
  ASSERT_EQ(v->bodyLayout.lineCount, 5);
  Keys(v, {kKeyDown, kKeyDown});
  EXPECT_EQ(v->bodyLayout.caretLine, 2);
  Keys(v, {kKeyDown});
  EXPECT_EQ(v->bodyLayout.caretLine, 2);
  Keys(v, {kKeyUp, kKeyUp, kKeyUp});
  EXPECT_EQ(v->bodyLayout.caretLine, 0);
  // Left at 0 and Backspace at 0 change nothing.
  Keys(v, {kKeyLeft, kKeyBackspace});
  EXPECT_EQ(Text(), "a\nb\nc\n\n\n");
}

TEST_F(BodyEditorTest, VerticalMovesKeepTheColumnOffPairs) {
  // Column 2 on the line below would split the pair at 1..2.
  CCaseView* v = Note("abcd\nx\xB0\xA1y\nzz\n\n\n", 2);
  Keys(v, {kKeyDown});
  EXPECT_EQ(v->bodyLayout.caretOffset, 5 + 1);
  Keys(v, {kKeyDown});  // line "zz": not longer than the remembered 2
  EXPECT_EQ(v->bodyLayout.caretOffset, 10 + 2);
  Keys(v, {kKeyUp, kKeyUp});
  EXPECT_EQ(v->bodyLayout.caretOffset, 2);
  Keys(v, {kKeyEnd});
  EXPECT_EQ(v->bodyLayout.caretOffset, 4);
  Keys(v, {kKeyHome});
  EXPECT_EQ(v->bodyLayout.caretOffset, 0);
}

TEST_F(BodyEditorTest, ClickAndDragSelectAcrossLines) {
  CCaseView* v = Note("abcdef\nxy\xB0\xA1z\nend\n\n\n", 0);
  v->bodyOriginX = 0, v->bodyOriginY = 0;
  v->editorHeight = 200;
  v->cellHeight = 20;
  v->bodyLastLine = 10;  // as the drawn page would set it: no scrolling
  auto at = [&](int column, int line) { return std::pair{column * 7 + 3, line * 20 + 5}; };
  // A click on the second byte of the pair snaps back to its start.
  auto [cx, cy] = at(3, 1);
  PlaceBodyCaret(*v, cx, cy);
  EXPECT_EQ(v->bodyLayout.caretOffset, 7 + 2);
  // Drag from column 2 of line 0 to column 2 of line 2, then release.
  auto [x0, y0] = at(2, 0);
  StartBodySelection(*v, x0, y0);
  auto [x1, y1] = at(2, 2);
  ExtendBodySelection(*v, x1, y1);
  ReleaseBodySelection(*v);
  EXPECT_EQ(v->bodyLayout.selectionState, 2);
  Keys(v, {kKeyCtrlC});
  std::string got;
  ASSERT_TRUE(ClipboardGetText(&got));
  EXPECT_EQ(got, "cdef\nxy\xB0\xA1z\nen");
  Keys(v, {kKeyDelete});
  EXPECT_EQ(Text(), "abd\n\n\n");
  // A second release clears a finished selection.
  Select(v, 0, 0, 1);
  ReleaseBodySelection(*v);
  EXPECT_EQ(v->bodyLayout.selectionState, 0);
}

}  // namespace
