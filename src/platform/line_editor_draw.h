// Drawing a line editor the way every field shows it: the text on an opaque
// background in the selection colours while selected, else transparently in
// the text colour, and the caret as two vertical lines one pixel apart. The
// field fonts are 7 pixels wide per byte; the owner sets the font first.
#pragma once

#include "platform/image.h"
#include "platform/line_editor.h"
#include "platform/rect.h"

inline constexpr int kFieldCellWidth = 7;

struct FieldLook {
  color_t text;           // unselected text
  color_t selectionText;  // selected text ...
  color_t selectionBack;  // ... on this background
  int caretHeight;        // rows the caret covers from the text's top
};

// Draws the text at `at`, and the caret when caretOn (the caret blink's
// phase). Leaves the background mode transparent and the background colour
// as it found it.
void DrawLineEditor(const LineEditor& editor, PIMAGE target, Point at, const FieldLook& look,
                    bool caretOn);
