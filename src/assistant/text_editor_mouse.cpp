// The editor's mouse: the caret follows a held button, a drag selects, the
// scroll thumb drags, the wheel scrolls and Ctrl+wheel changes the size.
#include <algorithm>
#include <cmath>

#include "assistant/text_editor.h"
#include "assistant/text_editor_font.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"

bool CTextEditor::InTextArea(int x, int y) const {
  return x >= left_ && x < TextLeft() + areaWidth_ && y >= top_ && y < TextTop() + areaHeight_;
}

bool CTextEditor::OnThumb(int x, int y) const {
  const int bx = left_ + width_ - 11;
  const int ty = top_ + 3 + scrollOffset_;
  return x >= bx && x < bx + 10 && y >= ty && y < ty + thumbHeight_;
}

void CTextEditor::CaretToPoint(int x, int y) {
  if (!InTextArea(x, y) || lines_.empty()) return;
  const int column = std::max(0, x - TextLeft()) / charWidth_;
  const int line = RowToLine(std::max(0, y - TextTop()) / lineHeight_ + firstLine_);
  MoveToLine(line, column);
  rememberedColumn_ = -1;
}

void CTextEditor::OnMouse(bool buttonDown, int x, int y) {
  thumbHover_ = false;
  if (buttonDown) CaretToPoint(x, y);
  if (OnThumb(x, y)) thumbHover_ = true;
}

void CTextEditor::OnDrag(const InputState& input, int x, int y, int dx, int dy, DragEvent event) {
  if (event == kDragEnd) {
    g_thumbDragging = false;
    g_selectDragging = false;
    return;
  }
  if (g_thumbDragging) {
    OnWheel(input, -9999, dy);
    return;
  }
  if (!g_selectDragging && OnThumb(x, y)) {
    g_thumbDragging = true;
    dragAccumulator_ = 0;
    thumbBaseLine_ = firstLine_;
    OnWheel(input, -9999, dy);
    return;
  }
  if (!InTextArea(x, y) && !g_selectDragging) return;
  if (!g_selectDragging) {
    anchor_ = caret_;
    g_selectDragging = true;
    selection_ = Selection::kDragging;
    dragAccumulator_ = 0;
    thumbBaseLine_ = firstLine_;
  }
  if (input.ctrlHeld == 1) {
    // With Ctrl the drag first scrolls the view, a line for every line
    // height dragged (down shows later lines), so a selection can reach
    // past the page; the end is then the text now under the pointer.
    dragAccumulator_ += dy;
    ScrollTo(thumbBaseLine_ + dragAccumulator_ / std::max(lineHeight_, 1));
    CaretToPoint(x, y);
  }
  selectionEnd_ = caret_;
  MarkSelection(anchor_, selectionEnd_);
}

void CTextEditor::OnRelease(int buttonFlag, int x, int y) {
  g_thumbDragging = false;
  g_selectDragging = false;
  if (y < top_ || buttonFlag != 0) return;
  if (selection_ == Selection::kDragging) selection_ = Selection::kSelected;
  else if (selection_ == Selection::kSelected) ClearSelection();
}

int CTextEditor::OnWheel(const InputState& input, int delta) {
  if (input.ctrlHeld == 1) {
    sizeCode_ = StepEditorSize(sizeCode_, delta > 0);
    ClearSelection();
    g_thumbDragging = g_selectDragging = false;
    Measure();
    RebuildImages();
    Layout(0);
    PlaceCaret();
    dirty_ = true;
    return scrollOffset_;
  }
  if (delta > 0) ScrollTo(firstLine_ - 1);
  else if (delta < 0) ScrollTo(firstLine_ + 1);
  return scrollOffset_;
}

int CTextEditor::OnWheel(const InputState& input, int marker, int dy) {
  if (marker != -9999) return OnWheel(input, marker);
  // The thumb moves over the track by the pixels dragged; each
  // pixelsPerRow_ of them is one first line (several when the rows outnumber
  // the track's pixels).
  dragAccumulator_ += dy;
  const int moved = pixelsPerRow_ > 0 ? static_cast<int>(dragAccumulator_ / pixelsPerRow_) : 0;
  ScrollTo(thumbBaseLine_ + moved);
  return scrollOffset_;
}
