// Hit testing of the start window's buttons, rows and links. Its areas are
// open on all four sides: a point on an edge belongs to none, so two areas
// that touch never both take it.
#pragma once

inline bool InsideArea(int x, int y, int left, int top, int width, int height) {
  return x > left && x < left + width && y > top && y < top + height;
}
