/*
 * Paints a case-status strip into an image. Spans of good, serious and warning are laid from the
 * left, each ending at the cumulative share of the width, and grey fills the rest; with nothing
 * counted the whole strip takes one empty colour. The four corner pixels are then set to black.
 * Skin 3 has its own colour set and every other skin shares a darker one; StatusBarGrey gives that
 * set's grey to callers.
 */
#include "board/panels/board_manager_status_bar.h"

#include <algorithm>

#include "platform/draw.h"

namespace {

struct BarColours {
  uint32_t good, serious, warning, grey;
};

constexpr BarColours kBrightSkin{0xFF3FE06F, 0xFFC50F19, 0xFFE8DC00, 0xFFAEAEAE};
constexpr BarColours kDarkSkins{0xFF22B14C, 0xFFB9001C, 0xFFC4BA00, 0xFF626262};

const BarColours& ColoursOf(int skin) { return skin == 3 ? kBrightSkin : kDarkSkins; }

// Clamps the span to the bar's width and to at most kStatusBarHeight rows; from >= to paints
// nothing.
void Span(IMAGE& bar, int from, int to, uint32_t colour) {
  from = std::max(from, 0);
  to = std::min(to, bar.width());
  for (int y = 0; y < std::min(kStatusBarHeight, bar.height()); ++y)
    for (int x = from; x < to; ++x) bar.row(y)[x] = colour;
}

}  // namespace

uint32_t StatusBarGrey(int skin) { return ColoursOf(skin).grey; }

void PaintStatusBar(IMAGE& bar, const StatusCounts& counts, int width, int skin, uint32_t emptyColour) {
  const BarColours& c = ColoursOf(skin);
  if (counts.total <= 0) {
    Span(bar, 0, width, emptyColour);
  } else {
    // Boundaries are cumulative so that rounding never opens a gap.
    const float total = static_cast<float>(counts.total);
    const uint32_t colours[3] = {c.good, c.serious, c.warning};
    int from = 0;
    int sum = 0;
    for (int s = 0; s < 3; ++s) {
      sum += counts.byStatus[s + 1];
      // Total 10 with 3 good and 2 serious on a 175-wide bar gives good ending at 52 and serious
      // at 87 (87.5 truncated). Status 0 counts toward the total but not toward any span, so its
      // share ends up in the grey tail.
      const int to = static_cast<int>(static_cast<float>(sum) / total * static_cast<float>(width));
      Span(bar, from, to, colours[s]);
      // from never moves left, so the next span cannot repaint this one.
      from = std::max(from, to);
    }
    Span(bar, from, width, c.grey);
  }
  const int right = std::min(width, bar.width()) - 1;
  const int bottom = std::min(kStatusBarHeight, bar.height()) - 1;
  // A zero-width or zero-height bar gets no corner pixels.
  if (right < 0 || bottom < 0) return;
  bar.row(0)[0] = bar.row(0)[right] = 0xFF000000;
  bar.row(bottom)[0] = bar.row(bottom)[right] = 0xFF000000;
}
