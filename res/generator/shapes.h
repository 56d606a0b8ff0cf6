// Shapes the skin images are built from, drawn with the canvas's primitives
// (bar, line, putpixel) and its alpha blit. Edges are hard: images drawn with
// black as the transparent colour must not leave dark fringes.
#pragma once

#include <string_view>

#include "platform/image.h"

// Filled rounded rectangle [x, x + w) x [y, y + h) with corner radius r.
void FillRoundRect(PIMAGE img, int x, int y, int w, int h, int r, color_t colour);

// The same with a one-pixel outline of another colour.
void FrameRoundRect(PIMAGE img, int x, int y, int w, int h, int r, color_t fill, color_t outline);

// Filled disc of radius r around the point (cx, cy) (fractional centres allowed).
void FillDisc(PIMAGE img, double cx, double cy, double r, color_t colour);

// Ring between radius r - thickness and r.
void FillRing(PIMAGE img, double cx, double cy, double r, double thickness, color_t colour);

// Filled triangle with hard edges.
void FillTriangle(PIMAGE img, double x0, double y0, double x1, double y1, double x2, double y2,
                  color_t colour);

// GBK text in "微软雅黑" of the given character height, centred on (cx, cy),
// or with its cell's top-left corner at (x, y).
void CentreText(PIMAGE img, std::string_view text, int cx, int cy, int height, color_t colour,
                bool bold = false);
void PutText(PIMAGE img, std::string_view text, int x, int y, int height, color_t colour,
             bool bold = false);
int TextWidth(PIMAGE img, std::string_view text, int height, bool bold = false);

// Images drawn with black as the transparent colour: every pixel of exactly
// the colour the image was laid on becomes clear black (RGB 0 for colour
// keys, alpha 0 for alpha blits), and drawn pixels that happen to be pure
// black are lifted to 0x010101 so that they stay visible.
void KeyOut(PIMAGE img, color_t underlay);
