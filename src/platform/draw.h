// Primitives: filled and outlined rectangles, lines, circles, pixels and the
// border flood fill. No anti-aliasing; every pixel is written with the exact
// colour (alpha included), nothing is blended.
//
// Coordinates are relative to the image's viewport origin and clipped to its
// viewport (see setviewport). Edge rules:
//   bar(l, t, r, b)        fills x in [l, r), y in [t, b): right and bottom
//                          edges excluded, so bar(0, 0, w, h) fills a w x h image.
//   rectangle(l, t, r, b)  outlines the same box: columns l and r - 1, rows t
//                          and b - 1.
//   line(x1, y1, x2, y2)   every pixel from (x1, y1) up to, but not including,
//                          (x2, y2); a line to its own start draws nothing.
// bar and rectangle take their corners in either order. A box of zero width
// or height draws nothing.
#pragma once

#include "platform/image.h"

// Fill colour (setfillcolor).
void bar(int left, int top, int right, int bottom, PIMAGE img = nullptr);

// Line colour (setcolor); always solid and 1 px.
void rectangle(int left, int top, int right, int bottom, PIMAGE img = nullptr);

// Line colour and line style: SOLID_LINE or CENTER_LINE (dashes of 8 pixels
// on, 4 off, counted from the start), 1 or 2 px thick (the second pixel lies
// below an x-major line, right of a y-major one). The minor coordinate of
// step k is the start's plus k * d / D rounded half away from the start.
void line(int x1, int y1, int x2, int y2, PIMAGE img = nullptr);

// Line colour; the 8-way symmetric outline of the given radius, spanning
// [x - r, x + r]. Radius 0 is the centre pixel; a negative radius or one
// beyond 2^24 draws nothing.
void circle(int x, int y, int radius, PIMAGE img = nullptr);

void putpixel(int x, int y, color_t color, PIMAGE img = nullptr);

// The pixel at a viewport-relative point; 0 outside the image.
color_t getpixel(int x, int y, PCIMAGE img = nullptr);

// Fills, with the fill colour, the 4-connected area around (x, y) that is
// bounded by pixels whose RGB equals the border's (alpha is ignored, as for
// colour keys) or by the viewport. A seed on the border draws nothing.
void floodfill(int x, int y, color_t border, PIMAGE img = nullptr);
