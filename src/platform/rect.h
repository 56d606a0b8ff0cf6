// Rectangles of window or panel pixels, and the hit rule every panel uses:
// a point on an edge is outside, so two areas that touch never both take it.
#pragma once

#include <cstdint>

struct Point {
  int x = 0, y = 0;
};

struct Rect {
  int x = 0, y = 0;  // top-left corner
  int w = 0, h = 0;

  int right() const { return x + w; }
  int bottom() const { return y + h; }
  Point corner() const { return {x, y}; }

  // Strictly inside: x < px < x + w and y < py < y + h. An area of width or
  // height 0 is never hit.
  bool Contains(int px, int py) const {
    return px > x && py > y && int64_t{px} < int64_t{x} + w && int64_t{py} < int64_t{y} + h;
  }
};
