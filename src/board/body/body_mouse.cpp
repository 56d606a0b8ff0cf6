/*
 * Turns mouse positions in a card view's body editor into caret and selection state on its body
 * layout. A point becomes a layout row through the cell size and first visible row, then a line
 * and a byte column snapped by SnapToCharStart. A drag calls StartBodySelection once,
 * ExtendBodySelection on each move, then ReleaseBodySelection; selectionState is 1 while dragging,
 * 2 once released, and the next release clears it.
 */
#include "board/body/body_mouse.h"

#include <algorithm>

#include "board/body/body_layout.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/state/board_events.h"
#include "platform/threads.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"

namespace {

// The bounds are strict, so a point on the rim is outside; the cell size check also keeps RowAt
// and CaretAt from dividing by zero.
bool InEditor(const CCaseView& v, int32_t x, int32_t y) {
  return x > v.bodyOriginX && x < v.bodyOriginX + v.editorWidth && y > v.bodyOriginY &&
         y < v.bodyOriginY + v.editorHeight && v.cellHeight > 0 && v.cellWidth > 0;
}

int32_t RowAt(const CCaseView& v, int32_t y) {
  // The result is a layout row, not a screen row: with bodyOriginY 10, cellHeight 16 and
  // firstVisibleRow 3, y 45 gives 35/16 = 2, so row 5.
  return (y - v.bodyOriginY) / v.cellHeight + v.bodyLayout.firstVisibleRow;
}

// Selects laid-out line i from column a to column b (b: its last byte when
// the line is taken whole).
void SelectLine(BodyLine& line, int32_t a, int32_t b) {
  line.selected = 1;
  line.selStart = static_cast<int16_t>(std::max(0, a));
  line.selEnd = static_cast<int16_t>(std::max(0, b));
}

int32_t LastByte(const BodyLine& line) { return line.type == TEXT_LINE ? std::max(0, line.bytes - 1) : 0; }

// The caret on the laid-out line and column under a point of the editor;
// where no line lies there it stays.
void CaretAt(CCaseView& v, int32_t x, int32_t y) {
  BodyLayout& L = v.bodyLayout;
  const BodyRowHit hit = LineAtRow(v, RowAt(v, y));
  if (hit.line < 0) return;
  const BodyLine& line = L.lines[hit.line];
  int32_t column = 0;
  if (line.type == TEXT_LINE) {
    // Other kinds of line take column 0; on a text line, a point past the line's end lands on its
    // last byte.
    column = std::clamp((x - v.bodyOriginX) / v.cellWidth, 0, std::max(0, line.bytes - 1));
    column = std::max(0, SnapToCharStart(v, hit.line, column));
  }
  L.caretOffset = line.start + column;
  L.caretLine = -1;
  CaretLineFromOffset(v);
}

}  // namespace

void PlaceBodyCaret(CCaseView& v, int32_t x, int32_t y) {
  if (v.record && InEditor(v, x, y)) CaretAt(v, x, y);
}

void StartBodySelection(CCaseView& v, int32_t pressX, int32_t pressY) {
  if (!v.record || v.cellHeight <= 0 || v.cellWidth <= 0) return;
  BodyLayout& L = v.bodyLayout;
  ClearSelection(v);
  // A press on the editor's rim counts as the nearest point inside it.
  const int32_t x = std::clamp(pressX, v.bodyOriginX + 1, v.bodyOriginX + std::max(1, v.editorWidth - 1));
  const int32_t y = std::clamp(pressY, v.bodyOriginY + 1, v.bodyOriginY + std::max(1, v.editorHeight - 1));
  CaretAt(v, x, y);
  L.selectionStartRow = RowAt(v, y);
  L.selectionStartColumn = L.caretColumn;
  L.selectionStartOffset = L.caretOffset;
  L.selectionState = 1;
}

void ExtendBodySelection(CCaseView& v, int32_t x, int32_t y) {
  if (!v.record || v.cellHeight <= 0 || v.bodyLayout.selectionState != 1) return;
  BodyLayout& L = v.bodyLayout;
  // A point outside the editor leaves the caret where the last move put it, so the selection ends
  // there.
  PlaceBodyCaret(v, x, y);
  const int32_t currentColumn = L.caretColumn;
  L.selectionCurrentOffset = L.caretOffset;
  // The anchor's line is looked up from its row on every move; if either line is missing, the
  // lines' marks are left as they were.
  const int32_t start = LineAtRow(v, L.selectionStartRow).line;
  const int32_t current = L.caretLine;
  L.selectionStartLine = start;
  L.selectionCurrentLine = current;
  if (start < 0 || current < 0) return;
  for (int32_t i = 0; i < L.lineCount; ++i) {
    L.lines[i].selected = 0;
    L.lines[i].selStart = L.lines[i].selEnd = 0;
  }
  const int32_t top = std::min(start, current), bottom = std::max(start, current);
  const int32_t topColumn = start < current ? L.selectionStartColumn : currentColumn;
  const int32_t bottomColumn = start < current ? currentColumn : L.selectionStartColumn;
  if (top == bottom) {
    const int32_t a = std::min(L.selectionStartColumn, currentColumn);
    const int32_t b = std::max(L.selectionStartColumn, currentColumn);
    SelectLine(L.lines[top], std::max(0, SnapToCharStart(v, top, a)), b);
  } else {
    for (int32_t i = top; i <= bottom; ++i) SelectLine(L.lines[i], 0, LastByte(L.lines[i]));
    L.lines[top].selStart = static_cast<int16_t>(std::max(0, SnapToCharStart(v, top, topColumn)));
    L.lines[bottom].selEnd = static_cast<int16_t>(bottomColumn);
  }
}

void ReleaseBodySelection(CCaseView& v) {
  BodyLayout& L = v.bodyLayout;
  if (L.selectionState == 1)
    L.selectionState = 2;
  else if (L.selectionState == 2)
    ClearSelection(v);
}

int32_t ShowImageLineAt(CCaseView& v, int32_t x, int32_t y) {
  if (!v.record || v.Form() != FORM_NOTE) return -1;
  const int32_t slot = HitImageLine(v, x, y);
  if (slot < 0) return -1;
  // The form event is queued and the record saved only after ShowImage succeeds.
  if (v.ShowImage(slot, FORM_PHOTO) != kCaseViewOk) return -1;
  QueueCardFormEvent(CardFormEvent::kToPhoto, v, slot);
  SaveCaseRecordLocked(v.ref);
  return 0;
}

