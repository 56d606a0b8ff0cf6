#include "shell/view/user_notice.h"

#include <deque>
#include <vector>

#include "board/state/board_hooks.h"
#include "board/state/view_state.h"
#include "platform/button_behavior.h"
#include "platform/draw.h"
#include "platform/gbk.h"
#include "platform/input.h"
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

std::deque<std::string> g_notices;
ButtonState g_buttonState = ButtonState::kNormal;
bool g_pressOnButton = false;  // the left button went down on it and is held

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

void CloseFront() {
  if (!g_notices.empty()) g_notices.pop_front();
  g_buttonState = ButtonState::kNormal;
}

}  // namespace

void NoticeLayout::Relayout(int windowWidth, int windowHeight, int lines) {
  const int textHeight = lines * kLineHeight;
  const int height = kPadding + textHeight + kPadding + kButtonHeight + kPadding;
  box = {(windowWidth - kBoxWidth) / 2, (windowHeight - height) / 2, kBoxWidth, height};
  text = {box.x + kPadding, box.y + kPadding, TextWidth(), textHeight};
  button = {box.x + (kBoxWidth - kButtonWidth) / 2, text.bottom() + kPadding, kButtonWidth,
            kButtonHeight};
}

NoticeLayout CurrentNoticeLayout() {
  NoticeLayout layout;
  layout.Relayout(g_windowWidth, g_windowHeight,
                  static_cast<int>(WrapText(NoticeText(), TextWidth()).size()));
  return layout;
}

void ShowNotice(std::string_view text) { g_notices.emplace_back(text); }

bool NoticeShown() { return !g_notices.empty(); }

const std::string& NoticeText() {
  static const std::string none;
  return g_notices.empty() ? none : g_notices.front();
}

void NoticeInput() {
  if (g_notices.empty()) return;
  // Every key of the frame is the notice's: the character an Enter key
  // also produces must not reach the editor behind it once it is closed.
  bool close = false;
  while (kbmsg()) {
    const key_msg key = getkey();
    if ((key.msg == key_msg_down && (key.key == VK_RETURN || key.key == VK_ESCAPE)) ||
        (key.msg == key_msg_char && (key.key == 13 || key.key == 27)))
      close = true;
  }
  const NoticeLayout layout = CurrentNoticeLayout();
  PointerFrame pointer;
  mousepos(&pointer.x, &pointer.y);
  while (mousemsg()) {
    const mouse_msg m = getmouse();
    pointer.x = m.x;
    pointer.y = m.y;
    if (!m.is_left()) continue;
    if (m.is_down()) g_pressOnButton = layout.button.Contains(m.x, m.y);
    if (m.is_up()) {
      // Only a press that began on the button makes a click.
      pointer.clicked = pointer.clicked || g_pressOnButton;
      g_pressOnButton = false;
    }
  }
  pointer.held = g_pressOnButton;
  if (ButtonBehavior(layout.button, pointer, g_buttonState)) close = true;
  if (close) CloseFront();  // one notice a frame; the next waits for input of its own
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
  const Rect& b = layout.button;
  setfillcolor(kButtonFill[static_cast<int>(g_buttonState)][s], img);
  bar(b.x, b.y, b.right(), b.bottom(), img);
  setcolor(kButtonText, img);
  const char* ok = "确定";
  outtextxy(b.x + (b.w - textwidth(ok, img)) / 2, b.y + (b.h - textheight(ok, img)) / 2, ok, img);
}

void ClearNotices() {
  g_notices.clear();
  g_buttonState = ButtonState::kNormal;
  g_pressOnButton = false;
}
