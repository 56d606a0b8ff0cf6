// Text: GBK strings drawn with FreeType faces found through fontconfig.
//
// Font metrics follow the system's rules: a negative height is the
// character (em) height in pixels, a positive one the cell height (ascent +
// descent, what textheight returns). A width of 0 keeps the face's own
// advances; a non-zero width forces every single-byte character to advance
// by width and every two-byte GBK character by 2 * width (glyphs wider than
// their cells are squeezed, narrower ones centred). textwidth is the sum of
// the advances that outtextxy uses, so measuring always agrees with drawing.
// Control characters (below 0x20) draw nothing and advance only under a
// forced width. A character the face lacks is drawn from WenQuanYi Micro Hei.
#pragma once

#include <string_view>

#include "platform/image.h"

struct FontStyle {
  bool bold = false;
};

void setfont(int height, int width, const char* face, PIMAGE img = nullptr);
void setfont(int height, int width, const char* face, FontStyle style, PIMAGE img = nullptr);

// Draws the text with its cell's top-left corner at (x, y), relative to the
// viewport and clipped to it, in the line colour (setcolor); glyph edges are
// anti-aliased. OPAQUE mode first fills the cell box (textwidth x textheight)
// with the background colour. The text ends at its first NUL byte.
void outtextxy(int x, int y, std::string_view text, PIMAGE img = nullptr);

int textwidth(std::string_view text, PIMAGE img = nullptr);

// The box [left, right) x [top, bottom), relative to the viewport, outside
// which outtextxy(x, y, text, img) writes no pixel: every glyph's coverage
// box and, in OPAQUE mode, the cell box. Empty (right <= left) when it
// writes nothing.
struct TextBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};
TextBox textinkbox(int x, int y, std::string_view text, PIMAGE img = nullptr);
// The cell height of the current font (whatever the text).
int textheight(std::string_view text, PIMAGE img = nullptr);
