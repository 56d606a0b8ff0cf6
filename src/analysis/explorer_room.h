// The part of the window the explorer can show things in: the side panels
// docked at the left and right edges (the board manager and the right bar)
// stay open over it and take clicks there, so what lies beneath them is
// neither seen nor reached.
#pragma once

#include <cstdint>

struct ExplorerSpan {
  int32_t left = 0, right = 0;
  int32_t Width() const { return right - left; }
  bool Holds(int32_t from, int32_t to) const { return left <= from && to <= right; }
};

// The columns of a window `width` wide left free, over rows [top, bottom),
// by the docked side panels open there.
ExplorerSpan FreeColumns(int32_t width, int32_t top, int32_t bottom);
