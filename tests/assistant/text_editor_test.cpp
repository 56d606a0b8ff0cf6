#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "assistant/text_editor.h"
#include "board/state/input_state.h"
#include "conversation_fixture.h"
#include "platform/clipboard.h"
#include "platform/gbk.h"
#include "platform/input.h"
#include "platform/key_code.h"
#include "platform/pending_char.h"

namespace {

using assistanttest::Conversations;

const NodeRef kNoCentre{-1, -1, 0, 0};

class Editor : public Conversations {
 protected:
  void SetUp() override {
    Conversations::SetUp();
    g_assistantWindow = window.get();
    window->NewSession(kNewFreeChat, "Chat", "", kNoCentre);
  }
  void TearDown() override {
    g_assistantWindow = nullptr;
    Conversations::TearDown();
  }
  // An Ask editor of the given size over the question text.
  std::unique_ptr<CTextEditor> Make(const std::string& text, int width = 600, int height = 300) {
    GbkCopyToField(g_assistantSlots[0].question, sizeof g_assistantSlots[0].question, text);
    return std::make_unique<CTextEditor>(11, kRoleQuestion, 0, 0, 0, width, height);
  }
  void Keys(CTextEditor& e, std::initializer_list<int> codes) {
    for (int c : codes) e.OnKey(input_, static_cast<KeyCode>(c));
  }
  void CaretTo(CTextEditor& e, int offset) {
    Keys(e, {kKeyHome});
    while (e.CaretLine() > 0) e.OnKey(input_, kKeyUp);
    for (int i = 0; i < 100000 && e.Caret() < offset; ++i) e.OnKey(input_, kKeyRight);
    ASSERT_EQ(e.Caret(), offset);
  }
  InputState input_;  // the editor reads Ctrl from it
};

TEST_F(Editor, LayoutEndsTextsInLineFeedsAndKeepsPairsWhole) {
  EXPECT_EQ(Make("abc")->Text(), "abc\n\n\n");
  EXPECT_EQ(Make("abc\n\n\n")->Text(), "abc\n\n\n");
  EXPECT_EQ(Make("a\tb")->Text(), "a b\n\n\n");
  // 28 + 2 characters wide: "a" and pairs; a pair never splits.
  auto e = Make(std::string(2, 'a') + "中中中中中中中中中中中中中中中中中中中中中中中中");
  for (const auto& line : e->Lines()) {
    EXPECT_EQ(line.starts.empty() ? 0 : line.starts[0], 0);
    for (size_t k = 1; k < line.starts.size(); ++k) EXPECT_GT(line.starts[k], line.starts[k - 1]);
    const std::string_view text(e->Text().data() + line.start, line.bytes);
    EXPECT_EQ(GbkCutLength(text, text.size()), text.size());
  }
  // Long texts are laid out whole, not cut at 80 lines.
  std::string many;
  for (int i = 0; i < 90; ++i) many += "line\n";
  EXPECT_EQ(Make(many)->Lines().size(), 93u);  // 90 and three more line feeds
  // A frame too small for one line or one character divides by nothing.
  auto tiny = Make("中文abc", 3, 3);
  EXPECT_GE(tiny->LinesPerPage(), 1);
  EXPECT_GT(tiny->Lines().size(), 3u);
  tiny->OnKey(input_, kKeyPageDown);
  tiny->OnWheel(input_, -120);
}

TEST_F(Editor, KeysKeepDoubleByteCharactersTogether) {
  // "乗" is 0x81 0x5C and "丂" 0x81 0x40: trail bytes that look like ASCII.
  struct Case {
    const char* name;
    std::string text;
    int caret;
    std::initializer_list<int> keys;
    std::string after;
    int caretAfter;
  } cases[] = {
      {"two codes type one character", "ab", 1, {0xD6, 0xD0}, "a中b\n\n\n", 3},
      {"backspace after a pair", "a中b", 3, {kKeyBackspace}, "ab\n\n\n", 1},
      {"backspace after a 0x5C trail", "a乗", 3, {kKeyBackspace}, "a\n\n\n", 1},
      {"left over a 0x40 trail", "丂乗x", 4, {kKeyLeft, kKeyBackspace}, "乗x\n\n\n", 0},
      {"right over a pair", "乗x", 0, {kKeyRight, kKeyDelete}, "乗\n\n\n", 2},
      {"delete on 0xFF", "a\xFF" "b", 1, {kKeyDelete}, "ab\n\n\n", 1},
      {"bold text is plain text", "**bold**\nx", 9, {kKeyBackspace}, "**bold**x\n\n\n", 8},
      {"a marker line stays whole", "a\n**img:01\nb", 11, {kKeyBackspace, kKeyLeft}, "a\n**img:01\nb\n\n\n", 2},
      {"delete before a marker line", "a\n**fle:02\n", 1, {kKeyDelete}, "a\n**fle:02\n\n\n\n", 1},
      {"enter", "ab", 1, {kKeyEnter}, "a\nb\n\n\n", 2},
      {"typing over a selection", "abc", 0, {kKeyCtrlA, 'x'}, "x\n\n\n", 1},
  };
  for (const Case& c : cases) {
    g_pendingCharBytes = 0;
    auto e = Make(c.text);
    CaretTo(*e, c.caret);
    Keys(*e, c.keys);
    EXPECT_EQ(e->Text(), c.after) << c.name;
    EXPECT_EQ(e->Caret(), c.caretAfter) << c.name;
  }
}

TEST_F(Editor, BackspaceJoinsAWrappedPair) {
  // 572 pixels hold 40 pairs of 14 at most; the 41st pair wraps.
  std::string text;
  for (int i = 0; i < 60; ++i) text += "中";
  auto e = Make(text);
  ASSERT_LT(e->Lines()[0].bytes, 120);  // wrapped
  const int second = e->Lines()[1].start;
  CaretTo(*e, second);
  EXPECT_EQ(e->CaretLine(), 1);
  e->OnKey(input_, kKeyBackspace);
  EXPECT_EQ(e->Caret(), second - 2);
  EXPECT_EQ(e->Text().size(), text.size() - 2 + 3);
}

TEST_F(Editor, LargeSelectionsCopyAndDelete) {
  std::string text;
  while (text.size() < 20000) text += "第一行文字abc\n";
  auto e = Make(text + "\n\n");
  e->OnKey(input_, kKeyCtrlA);
  EXPECT_EQ(e->SelectedText(), e->Text());
  e->OnKey(input_, kKeyCtrlC);
  std::string copied;
  ASSERT_TRUE(ClipboardGetText(&copied));
  EXPECT_EQ(copied, e->Text());
  e->OnKey(input_, kKeyBackspace);
  EXPECT_EQ(e->Text(), "\n\n\n");
  EXPECT_EQ(e->SelectionState(), CTextEditor::Selection::kNone);
  // Paste it back: it is not cut by any scratch.
  e->OnKey(input_, kKeyCtrlV);
  EXPECT_EQ(e->Text().size(), copied.size() + 3);
  EXPECT_TRUE(e->Dirty());
}

TEST_F(Editor, LimitsOfTypingAndPasting) {
  const auto sized = [](size_t n) { return std::string(n - 3, 'a') + "\n\n\n"; };
  auto at65499 = Make(sized(65499));
  at65499->OnKey(input_, kKeyEnter);
  EXPECT_EQ(at65499->Text().size(), 65500u);
  at65499->OnKey(input_, kKeyEnter);
  at65499->OnKey(input_, static_cast<KeyCode>('x'));
  EXPECT_EQ(at65499->Text().size(), 65500u);

  ClipboardSetText(std::string(100, 'p'));
  auto paste = Make(sized(65450));
  paste->OnKey(input_, kKeyCtrlV);
  EXPECT_EQ(paste->Text().size(), 65497u);
  EXPECT_EQ(paste->Caret(), 47);

  // Ctrl+Enter asks the window to send.
  window->sendRequest = 0;
  paste->OnKey(input_, kKeyCtrlEnter);
  EXPECT_EQ(window->sendRequest, 1);
}

TEST_F(Editor, MouseAndWheel) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "row " + std::to_string(i) + "\n";
  auto e = Make(text);
  const int x0 = e->TextLeft(), y0 = e->TextTop();
  // Pressing past the end of a short line puts the caret before its line feed.
  e->OnMouse(true, x0 + 400, y0 + 1);
  EXPECT_EQ(e->Caret(), 5);
  // Wheel up at the top stays at 0; down moves a row.
  EXPECT_EQ(e->OnWheel(input_, 120), 0);
  e->OnWheel(input_, -120);
  EXPECT_EQ(e->FirstVisibleLine(), 1);
  e->OnWheel(input_, 120);
  // A drag selects; releasing keeps it; a plain click clears it.
  e->OnMouse(true, x0 + 1, y0 + 1);
  e->OnDrag(input_, x0 + 1, y0 + 1, 0, 0, kDragStep);
  e->OnMouse(true, x0 + 1, y0 + 2 * e->LineHeight() + 1);
  e->OnDrag(input_, x0 + 1, y0 + 2 * e->LineHeight() + 1, 0, 0, kDragStep);
  e->OnRelease(0, x0 + 1, y0 + 1);
  EXPECT_EQ(e->SelectionState(), CTextEditor::Selection::kSelected);
  EXPECT_EQ(e->SelectedText(), "row 0\nrow 1\n");
  e->OnRelease(0, x0 + 1, y0 + 1);
  EXPECT_EQ(e->SelectionState(), CTextEditor::Selection::kNone);
  // Ctrl+wheel steps the size and stops at the ends.
  input_.ctrlHeld = 1;
  for (int i = 0; i < 12; ++i) e->OnWheel(input_, 120);
  EXPECT_EQ(e->SizeCode(), 9);
  for (int i = 0; i < 12; ++i) e->OnWheel(input_, -120);
  EXPECT_EQ(e->SizeCode(), 1);
  e->WriteBack(kWriteQuestion);
  EXPECT_EQ(g_assistantSlots[0].askFontCode, 1);
}

// A drag with Ctrl held first scrolls the view by the distance dragged, so
// the selection reaches the line now under the pointer; without Ctrl the
// view stays and the selection ends on the line under the pointer.
TEST_F(Editor, CtrlDragScrollsTheViewWhileSelecting) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "row " + std::to_string(i) + "\n";
  const struct {
    bool ctrl;
    int firstLine, lastRow;
  } cases[] = {{false, 0, 9}, {true, 10, 19}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ctrl);
    auto e = Make(text);
    const int x = e->TextLeft() + 1, y0 = e->TextTop() + 1, lh = e->LineHeight();
    e->OnMouse(true, x, y0);
    e->OnDrag(input_, x, y0, 0, 0, kDragStep);
    input_.ctrlHeld = c.ctrl ? 1 : 0;
    for (int step = 1; step <= 10; ++step) {
      e->OnMouse(true, x, y0 + step * lh);
      e->OnDrag(input_, x, y0 + step * lh, 0, lh, kDragStep);
    }
    input_.ctrlHeld = 0;
    e->OnRelease(0, x, y0 + 10 * lh);
    EXPECT_EQ(e->FirstVisibleLine(), c.firstLine);
    std::string expected;
    for (int i = 0; i <= c.lastRow; ++i) expected += "row " + std::to_string(i) + "\n";
    EXPECT_EQ(e->SelectedText(), expected);
  }
}

// Ctrl+Home and Ctrl+End take Ctrl from their own key message: a chord
// that comes as one burst, Ctrl let go before the frame reads the keys,
// still goes to the start or the end of the whole text.
TEST_F(Editor, CtrlHomeAndEndTakeCtrlFromTheirOwnKey) {
  while (kbmsg()) getkey();
  auto press = [this](CTextEditor& e, int key, bool ctrl) {
    if (ctrl) input::KeyDown(VK_CONTROL);
    input::KeyDown(key);
    input::KeyUp(key);
    if (ctrl) input::KeyUp(VK_CONTROL);
    while (kbmsg())
      if (std::optional<int> code = TranslateKeyMessage(getkey())) e.OnKey(input_, static_cast<KeyCode>(*code));
  };
  const std::string text = "one\ntwo\nthree\nfour\n";
  auto walked = Make(text);
  for (int i = 0; i < 10; ++i) press(*walked, VK_DOWN, false);
  press(*walked, VK_END, false);
  const int32_t end = walked->Caret();

  auto e = Make(text);
  CaretTo(*e, 5);  // inside "two"
  press(*e, VK_HOME, true);
  EXPECT_EQ(e->Caret(), 0);
  press(*e, VK_END, true);
  EXPECT_EQ(e->Caret(), end);
  press(*e, VK_HOME, false);  // Home alone: the start of the line only
  EXPECT_EQ(e->CaretLine(), walked->CaretLine());
}

}  // namespace
