// Drawing the editor: the frame image with the scroll bar, and the text
// image with the visible lines, the selection and the caret.
#include <algorithm>

#include "assistant/text_editor.h"
#include "assistant/text_editor_font.h"
#include "board/panels/panel_stack.h"
#include "board/state/caret_blink.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"

namespace {

// One colour set per skin: text and background for the lines, the fill behind selected text, the
// scroll track and thumb (thumbHot while the thumb is hovered or dragged) and the caret bar.
struct EditorColours {
  color_t background, text, selection, track, thumb, thumbHot, caret;
};

const EditorColours& Colours() {
  static const EditorColours kStars{0xFF1C1E26, 0xFFDADCE2, 0xFF35588F, 0xFF2A2D38, 0xFF5A6072, 0xFF8FA6DA, 0xFFF2F2F2};
  static const EditorColours kWhite{0xFFFFFFFF, 0xFF1E1E1E, 0xFFB5D3F3, 0xFFE6E7EB, 0xFFB2B6BF, 0xFF6F8FCF, 0xFF101010};
  // Skin 3 gets kWhite; any other skin value gets kStars.
  return CurrentSkin() == 3 ? kWhite : kStars;
}

}  // namespace

void CTextEditor::RebuildImages() {
  delimage(frame_);
  delimage(textImage_);
  // The frame is at least 1×1 even for a zero or negative size. The text image takes areaWidth_
  // and areaHeight_, which Measure keeps at 1 or more, so Measure must run before this.
  frame_ = newimage(std::max(1, width_), std::max(1, height_));
  textImage_ = newimage(areaWidth_, areaHeight_);
  const EditorColours& c = Colours();
  setbkcolor(c.background, frame_);
  // The frame is only cleared here. Present blits it unchanged every time.
  cleardevice(frame_);
}

// Everything on the text image is redrawn on every call: the background, the visible lines, the
// selection over them, then the caret.
void CTextEditor::Render() {
  const EditorColours& c = Colours();
  setbkcolor(c.background, textImage_);
  cleardevice(textImage_);
  setfont(-EditorFontFor(sizeCode_).pixels, 0, kEditorFace, textImage_);
  setbkmode(TRANSPARENT, textImage_);
  setcolor(c.text, textImage_);
  const int last = std::min(static_cast<int>(lines_.size()), firstLine_ + linesPerPage_ + 1);
  int y = 0;
  for (int i = firstLine_; i < last; ++i, y += lineHeight_) {
    const Line& line = lines_[i];
    std::string_view text(text_.data() + line.start, static_cast<size_t>(line.bytes));
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    outtextxy(0, y, text, textImage_);
    // The selected columns are drawn a second time with an opaque selection-coloured background.
    // Their x is the column times charWidth_. The end is clipped to the shown text, so a selected
    // line feed adds nothing.
    if (line.selected && line.to > line.from) {
      const int32_t to = std::min<int32_t>(line.to, static_cast<int32_t>(text.size()));
      setbkmode(OPAQUE, textImage_);
      setbkcolor(c.selection, textImage_);
      outtextxy(line.from * charWidth_, y, text.substr(line.from, std::max(0, to - line.from)), textImage_);
      // This returns to transparent so the following lines get no background.
      setbkmode(TRANSPARENT, textImage_);
    }
  }
  const bool front = g_openPanels.count > 0 && g_openPanels.ids[0] == panelId_;
  const bool blink = g_caretBlink.load() != 0;
  // The caret shows only in a question editor whose panel is first in g_openPanels, during the
  // blink's on phase, and when its line is on the page. It is a 2-pixel bar one line high.
  if (role_ == kRoleQuestion && front && blink && caretLine_ >= firstLine_ && caretLine_ < last) {
    setfillcolor(c.caret, textImage_);
    const int cx = caretColumn_ * charWidth_;
    const int cy = (caretLine_ - firstLine_) * lineHeight_;
    bar(cx, cy, cx + 2, cy + lineHeight_, textImage_);
  }
}

void CTextEditor::Present(PIMAGE target) {
  Render();
  const EditorColours& c = Colours();
  putimage(target, left_, top_, frame_);
  putimage(target, TextLeft(), TextTop(), textImage_);
  // The scroll bar is 10 pixels wide and sits 11 pixels in from the right edge. Its track runs
  // from 3 pixels below the top to 3 pixels above top_ + trackHeight_.
  const int bx = left_ + width_ - 11;
  setfillcolor(c.track, target);
  bar(bx, top_ + 3, bx + 10, top_ + 3 + trackHeight_ - 6, target);
  // The thumb is drawn only when it is shorter than the track; Layout makes them equal when
  // everything fits. Its bottom is clipped to the track's end.
  if (thumbHeight_ < trackHeight_) {
    setfillcolor(thumbHover_ || g_thumbDragging ? c.thumbHot : c.thumb, target);
    const int ty = top_ + 3 + scrollOffset_;
    bar(bx, ty, bx + 10, std::min(ty + thumbHeight_, top_ + trackHeight_ - 3), target);
  }
}
