// What the cards drawn after a card paint over. On a board of overlapping
// cards most of a card is hidden by the ones above it; its drawing skips
// the parts of its own pictures and text that a later card overwrites,
// and the board comes out pixel for pixel as if every card were drawn
// whole: each skipped pixel is written again, without being read, by the
// later card.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/image.h"

class CCaseView;
struct InputState;

// [x0, x1) x [y0, y1) in drawing coordinates (the canvas's viewport).
struct CoverBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// The box of the image put at (x, y); empty for none.
inline CoverBox ImageCoverBox(int x, int y, PCIMAGE image) {
  return image ? CoverBox{x, y, x + image->width(), y + image->height()} : CoverBox{};
}

// The boxes the cards after one card overwrite whole. A default cover hides
// nothing: the card is drawn whole.
class CardCover {
 public:
  CardCover() = default;
  // `own` is the box of the card itself: most of what it draws lies inside,
  // and the part of it left shown is worked out once.
  CardCover(std::span<const CoverBox> later, CoverBox own);

  // The smallest box holding every pixel of `box` that no later card
  // overwrites; empty when all of it is overwritten.
  CoverBox Shown(CoverBox box) const;

 private:
  CoverBox Exact(CoverBox box) const;

  std::span<const CoverBox> later_;
  CoverBox own_, ownShown_;
};

// Draws the whole image at (x, y) opaque, as putimage does, where it shows.
void PutShown(PIMAGE canvas, const CardCover& cover, int x, int y, PCIMAGE image);
// The w x h part of the image at (sx, sy), drawn at (x, y), where it shows.
void PutShown(PIMAGE canvas, const CardCover& cover, int x, int y, int w, int h, PCIMAGE image,
              int sx, int sy);
// Keyed on black, as PutKeyed, where it shows.
void PutKeyedShown(PIMAGE canvas, const CardCover& cover, PCIMAGE image, int x, int y);
// The blend of putimage_alphablend, where it shows.
void BlendShown(PIMAGE canvas, const CardCover& cover, PCIMAGE image, int x, int y, int alpha);
// outtextxy where the text shows.
void TextShown(PIMAGE canvas, const CardCover& cover, int x, int y, std::string_view text);
// bar where it shows.
void BarShown(PIMAGE canvas, const CardCover& cover, int left, int top, int right, int bottom);

// Draws the cards bottom first with Draw(input, 0), each skipping what the
// ones after it overwrite; the first `maps` of them are map cards, each
// followed by its link lines.
void DrawCardStack(const InputState& input, std::span<CCaseView* const> stack, size_t maps);
