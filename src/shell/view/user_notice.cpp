#include "shell/view/user_notice.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "board/state/board_hooks.h"
#include "board/state/view_state.h"
#include "platform/button_behavior.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/input.h"
#include "platform/key_code.h"
#include "platform/text.h"
#include "shell/entry/frame_draw.h"
#include "shell/view/skin.h"

namespace {

constexpr int kBoxWidth = 440;
constexpr int kPadding = 24;
constexpr int kLineHeight = 24;
constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 30;
constexpr int kFontHeight = -16;
constexpr const char* kFace = "微软雅黑";

// Per skin column: the dark skins share one look, the white skin has its own.
constexpr color_t kBoxFill[kSkinCount] = {0xFF2B2C2E, 0xFF2B2C2E, 0xFF2B2C2E, 0xFFFAFAFA};
constexpr color_t kBoxEdge[kSkinCount] = {0xFF5A5B51, 0xFF5A5B51, 0xFF5A5B51, 0xFFB4B6B8};
constexpr color_t kText[kSkinCount] = {0xFFEBEBEB, 0xFFEBEBEB, 0xFFEBEBEB, 0xFF1E1E1E};
constexpr color_t kButtonFill[3][kSkinCount] = {
    {0xFF3C6E9E, 0xFF3C6E9E, 0xFF3C6E9E, 0xFF2F7CC4},   // normal
    {0xFF4A84BA, 0xFF4A84BA, 0xFF4A84BA, 0xFF4A90D2},   // hover
    {0xFF2E5680, 0xFF2E5680, 0xFF2E5680, 0xFF23649F}};  // pressed
constexpr color_t kButtonText = 0xFFFFFFFF;

constexpr int kButtonGap = 24;

struct Notice {
  std::string text;
  bool question = false;
  NoticeAnswer answers[2];
};

std::deque<Notice> g_notices;
ButtonState g_buttonState = ButtonState::kNormal;
ButtonState g_secondState = ButtonState::kNormal;
int g_pressOn = -1;  // the button (0, 1) the left button went down on and is held
Point g_pressPoint{PointerFrame::kNowhere, PointerFrame::kNowhere};  // where it went down
int g_focus = 1;     // a question's button that Enter chooses

// A scratch image that carries the notice's font for measuring.
PIMAGE MeasureImage() {
  static PIMAGE image = [] {
    PIMAGE made = newimage(1, 1);
    setfont(kFontHeight, 0, kFace, made);
    return made;
  }();
  return image;
}

// The text cut into lines no wider than the text area, on character
// boundaries; a line feed always ends a line.
std::vector<std::string> WrapText(std::string_view text, int width) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size();) {
    const size_t n = GbkCharLength(text, i);
    const std::string_view ch = text.substr(i, n);
    i += n;
    if (ch == "\n") {
      lines.emplace_back();
      continue;
    }
    if (!lines.back().empty() && textwidth(lines.back() + std::string(ch), MeasureImage()) > width)
      lines.emplace_back();
    lines.back() += ch;
  }
  return lines;
}

int TextWidth() { return kBoxWidth - 2 * kPadding; }

// Closes the notice in front; a question's answer acts once it is gone, so
// that the act may raise a notice of its own or end the program.
void CloseFront(int answer) {
  if (g_notices.empty()) return;
  std::function<void()> act;
  if (g_notices.front().question) act = std::move(g_notices.front().answers[answer].act);
  g_notices.pop_front();
  g_buttonState = g_secondState = ButtonState::kNormal;
  g_focus = 1;
  if (act) act();
}

bool FrontIsQuestion() { return !g_notices.empty() && g_notices.front().question; }

void DrawButton(const Rect& b, ButtonState state, const char* label, bool focused, int s, PIMAGE img) {
  setfillcolor(kButtonFill[static_cast<int>(state)][s], img);
  bar(b.x, b.y, b.right(), b.bottom(), img);
  if (focused) {
    setcolor(kText[s], img);
    rectangle(b.x - 2, b.y - 2, b.right() + 2, b.bottom() + 2, img);
  }
  setcolor(kButtonText, img);
  outtextxy(b.x + (b.w - textwidth(label, img)) / 2, b.y + (b.h - textheight(label, img)) / 2, label, img);
}

}  // namespace

void NoticeLayout::Relayout(int windowWidth, int windowHeight, int lines, bool question) {
  const int textHeight = lines * kLineHeight;
  const int height = kPadding + textHeight + kPadding + kButtonHeight + kPadding;
  box = {(windowWidth - kBoxWidth) / 2, (windowHeight - height) / 2, kBoxWidth, height};
  text = {box.x + kPadding, box.y + kPadding, TextWidth(), textHeight};
  if (!question) {
    button = {box.x + (kBoxWidth - kButtonWidth) / 2, text.bottom() + kPadding, kButtonWidth,
              kButtonHeight};
    second = {};
    return;
  }
  const int left = box.x + (kBoxWidth - 2 * kButtonWidth - kButtonGap) / 2;
  button = {left, text.bottom() + kPadding, kButtonWidth, kButtonHeight};
  second = {left + kButtonWidth + kButtonGap, button.y, kButtonWidth, kButtonHeight};
}

NoticeLayout CurrentNoticeLayout() {
  NoticeLayout layout;
  layout.Relayout(g_window.width, g_window.height,
                  static_cast<int>(WrapText(NoticeText(), TextWidth()).size()), FrontIsQuestion());
  return layout;
}

void ShowNotice(std::string_view text) { g_notices.push_back(Notice{std::string(text), false, {}}); }

void ShowQuestion(std::string_view text, NoticeAnswer first, NoticeAnswer second) {
  g_notices.push_back(Notice{std::string(text), true, {std::move(first), std::move(second)}});
}

bool NoticeShown() { return !g_notices.empty(); }

bool NoticeWaiting(std::string_view text) {
  return std::any_of(g_notices.begin(), g_notices.end(), [text](const Notice& n) { return n.text == text; });
}

const std::string& NoticeText() {
  static const std::string none;
  return g_notices.empty() ? none : g_notices.front().text;
}

void NoticeInput() {
  if (g_notices.empty()) return;
  const bool question = FrontIsQuestion();
  // Every key of the frame is the notice's: the character an Enter key
  // also produces must not reach the editor behind it once it is closed.
  int answer = -1;
  while (kbmsg()) {
    const key_msg key = getkey();
    // A key held since it answered the notice before must not answer the
    // next one, which the user has not read.
    if (key.repeat) continue;
    const bool down = key.msg == key_msg_down, typed = key.msg == key_msg_char;
    if ((down && key.key == VK_RETURN) || (typed && key.key == kKeyEnter)) {
      if (answer < 0) answer = question ? g_focus : 0;
    } else if ((down && key.key == VK_ESCAPE) || (typed && key.key == kKeyEsc)) {
      if (answer < 0) answer = question ? 1 : 0;
    } else if (question && down && (key.key == VK_TAB || key.key == VK_LEFT || key.key == VK_RIGHT)) {
      g_focus = 1 - g_focus;
    }
  }
  const NoticeLayout layout = CurrentNoticeLayout();
  PointerFrame pointer;
  mousepos(&pointer.x, &pointer.y);
  int clicked = -1;
  while (mousemsg()) {
    const mouse_msg m = getmouse();
    pointer.x = m.x;
    pointer.y = m.y;
    if (!m.is_left()) continue;
    if (m.is_down()) {
      g_pressPoint = {m.x, m.y};
      g_pressOn = layout.button.Contains(m.x, m.y) ? 0 : question && layout.second.Contains(m.x, m.y) ? 1 : -1;
    }
    if (m.is_up()) {
      // Only a press that began on a button makes a click, on that button.
      if (g_pressOn >= 0 && clicked < 0) clicked = g_pressOn;
      g_pressOn = -1;
    }
  }
  pointer.pressX = g_pressPoint.x;
  pointer.pressY = g_pressPoint.y;
  PointerFrame first = pointer, second = pointer;
  first.held = g_pressOn == 0;
  first.clicked = clicked == 0;
  second.held = g_pressOn == 1;
  second.clicked = clicked == 1;
  if (ButtonBehavior(layout.button, first, g_buttonState) && answer < 0) answer = 0;
  if (question && ButtonBehavior(layout.second, second, g_secondState) && answer < 0) answer = 1;
  if (answer >= 0) CloseFront(answer);  // one notice a frame; the next waits for input of its own
}

void DrawNotice() {
  if (g_notices.empty() || !g_frameImage) return;
  const int s = CurrentSkinColumn();
  const std::vector<std::string> lines = WrapText(NoticeText(), TextWidth());
  const NoticeLayout layout = CurrentNoticeLayout();
  PIMAGE img = g_frameImage;
  setfillcolor(kBoxFill[s], img);
  bar(layout.box.x, layout.box.y, layout.box.right(), layout.box.bottom(), img);
  setcolor(kBoxEdge[s], img);
  rectangle(layout.box.x, layout.box.y, layout.box.right(), layout.box.bottom(), img);
  setbkmode(TRANSPARENT, img);
  setfont(kFontHeight, 0, kFace, img);
  setcolor(kText[s], img);
  for (size_t i = 0; i < lines.size(); ++i)
    outtextxy(layout.text.x, layout.text.y + static_cast<int>(i) * kLineHeight, lines[i], img);
  const Notice& front = g_notices.front();
  if (!front.question) {
    DrawButton(layout.button, g_buttonState, "确定", false, s, img);
    return;
  }
  DrawButton(layout.button, g_buttonState, front.answers[0].label.c_str(), g_focus == 0, s, img);
  DrawButton(layout.second, g_secondState, front.answers[1].label.c_str(), g_focus == 1, s, img);
}

void ClearNotices() {
  g_notices.clear();
  g_buttonState = g_secondState = ButtonState::kNormal;
  g_pressOn = -1;
  g_pressPoint = {PointerFrame::kNowhere, PointerFrame::kNowhere};
  g_focus = 1;
}
