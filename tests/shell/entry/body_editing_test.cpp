// Typing, undo and paste in a card body through the headless input queues
// and the real frame loop; what was typed survives a board switch.
#include <cstring>
#include <string>
#include <vector>

#include "board/body/body_editor.h"
#include "board/body/body_layout.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/state/board_switch.h"
#include "board/state/view_state.h"
#include "frame_steps.h"
#include "main_view_fixture.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/pending_char.h"
#include "shell/bars/ticker.h"
#include "shell/boxes/rename_box.h"
#include "shell/entry/animation_mode.h"
#include "shell/input/input_routing.h"
#include "storage/object_key.h"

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
    ResetInputRouting();
    g_animationMode = ANIM_NONE;
    g_pendingCharBytes = 0;
    clipboard_memory::Clear();
  }
  void TearDown() override {
    g_caseViewHooks = {};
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
  std::string BodyText() { return GetCaseBody(NodeRef{0, 0, 0, slot_})->text; }
  // The card turned to its body page; null when it was not made.
  CCaseView* CardOnItsBodyPage() {
    Frames(2);
    CCaseView* card = g_caseViews[slot_];
    if (!card) return nullptr;
    card->record->page = kPageBody;
    LayoutBody(*card, -1);
    Frames();
    return card;
  }
  int slot_ = 0;
};

TEST_F(BodyEditingTest, TypedTextUndoAndPasteSurviveABoardSwitch) {
  CCaseView* card = CardOnItsBodyPage();
  ASSERT_NE(card, nullptr);
  // A click in the body focuses the card and puts the caret there.
  Click(card->bodyOriginX + 3, card->bodyOriginY + 3);
  ASSERT_EQ(g_focusRegion, kRegionCardBase + slot_);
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
  auto cardPixels = [card](int32_t phase) {
    if (g_caretBlink.Peek() != phase) g_caretBlink.Flip();
    Frames();
    std::vector<color_t> pixels;
    for (int y = card->y; y < card->y + card->height; ++y)
      for (int x = card->x; x < card->x + card->width; ++x) pixels.push_back(getpixel(x, y, g_frameImage));
    return pixels;
  };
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

}  // namespace
