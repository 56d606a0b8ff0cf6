// Shared by the drawing files: which image a call draws on, and where on it
// drawing may land (the viewport's clip and origin).
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/image.h"

// The image a call works on: the one given, else the current target. Null
// when neither exists (no window yet); callers then draw nothing.
IMAGE* ResolveImage(PIMAGE img);
const IMAGE* ResolveImage(PCIMAGE img);

// A rectangle of image pixels, right and bottom exclusive.
struct ClipRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  // 64-bit, so that a coordinate already moved by the viewport origin is
  // tested without overflow.
  bool Contains(int64_t x, int64_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
  ClipRect Intersect(const ClipRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// The pixels drawing may touch: the viewport when it clips, else the image.
ClipRect DrawClip(const IMAGE& img);

// Viewport origin: drawing coordinates are relative to it.
inline int OriginX(const IMAGE& img) { return img.viewport.left; }
inline int OriginY(const IMAGE& img) { return img.viewport.top; }
