/*
 * Draws a LineEditor's text, in selection or text colours, and its caret on an image, then sets
 * transparent mode and restores the saved background colour.
 */
#include "platform/line_editor_draw.h"

#include "platform/draw.h"
#include "platform/text.h"

void DrawLineEditor(const LineEditor& editor, PIMAGE target, Point at, const FieldLook& look,
                    bool caretOn) {
  const color_t oldBack = getbkcolor(target);
  if (editor.Selected()) {
    setbkmode(OPAQUE, target);
    setbkcolor(look.selectionBack, target);
    setcolor(look.selectionText, target);
  } else {
    setbkmode(TRANSPARENT, target);
    setcolor(look.text, target);
  }
  outtextxy(at.x, at.y, editor.Text(), target);
  // The caret's x is the byte caret times the cell width, so a double-byte character spans two
  // cells; a caret at 3 gives at.x + 21.
  if (caretOn) {
    // A line leaves out its end point: rows at.y .. at.y + caretHeight - 1.
    const int x = at.x + kFieldCellWidth * editor.caret();
    line(x, at.y, x, at.y + look.caretHeight, target);
    line(x + 1, at.y, x + 1, at.y + look.caretHeight, target);
  }
  setbkmode(TRANSPARENT, target);
  setbkcolor(oldBack, target);
}
