// The status bar of a board, a problem or an element: a strip split by the
// share of its cases in each status, drawn alike for all three.
#pragma once

#include <cstdint>

#include "platform/image.h"

inline constexpr int kStatusBarWidth = 175;
inline constexpr int kStatusBarHeight = 7;
inline constexpr int kElementBarWidth = 42;

// Cases counted by status (index = CaseStatus 0..3) and their total.
struct StatusCounts {
  int32_t byStatus[4] = {};
  int32_t total = 0;
  // Counts a status byte; statuses above 3 (from a file or a peer) are not
  // counted.
  void Add(int status) {
    if (status < 0 || status > 3) return;
    ++byStatus[status];
    ++total;
  }
};

// Paints counts into the left `width` x 7 pixels of bar: good, serious and
// warning from the left at cumulative shares of `width`, the rest grey; all
// `emptyColour` when the total is 0; black corner pixels. Colours follow
// the skin (3 has its own, lower skins share one set).
void PaintStatusBar(IMAGE& bar, const StatusCounts& counts, int width, int skin, uint32_t emptyColour);

inline constexpr uint32_t kStatusBarEmpty = 0xFF000000;
// The grey of the rest of the bar for a skin.
uint32_t StatusBarGrey(int skin);

// v cut to lo..hi, taken by value so that a packed record field can be
// passed straight in.
inline int32_t WithinRange(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
