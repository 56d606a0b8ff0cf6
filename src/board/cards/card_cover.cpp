#include "board/cards/card_cover.h"

#include <algorithm>
#include <array>
#include <vector>

#include "board/cards/card_link_lines.h"
#include "board/cards/case_view.h"
#include "board/state/skin_table.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"

namespace {

CoverBox Intersect(const CoverBox& a, const CoverBox& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool Inside(const CoverBox& inner, const CoverBox& outer) {
  return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

bool Same(const CoverBox& a, const CoverBox& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// While alive, drawing on the canvas lands only in the shown part of a box
// (the canvas's own limit still applies); Hidden() when none of it shows.
class ShownOnly {
 public:
  ShownOnly(PIMAGE canvas, const CardCover& cover, CoverBox box) : canvas_(canvas) {
    const CoverBox shown = cover.Shown(box);
    if (shown.Empty()) {
      hidden_ = true;
      return;
    }
    if (!canvas_ || Same(shown, box)) return;
    saved_ = canvas_->limit;
    const int ox = canvas_->viewport.left, oy = canvas_->viewport.top;
    CoverBox limit{shown.x0 + ox, shown.y0 + oy, shown.x1 + ox, shown.y1 + oy};
    if (saved_.on) limit = Intersect(limit, {saved_.left, saved_.top, saved_.right, saved_.bottom});
    canvas_->limit = {true, limit.x0, limit.y0, limit.x1, limit.y1};
    limited_ = true;
  }
  ~ShownOnly() {
    if (limited_) canvas_->limit = saved_;
  }
  ShownOnly(const ShownOnly&) = delete;
  ShownOnly& operator=(const ShownOnly&) = delete;
  bool Hidden() const { return hidden_; }

 private:
  PIMAGE canvas_;
  IMAGE::Limit saved_;
  bool hidden_ = false, limited_ = false;
};

}  // namespace

CardCover::CardCover(std::span<const CoverBox> later, CoverBox own) : later_(later), own_(own) {
  ownShown_ = Exact(own);
}

CoverBox CardCover::Shown(CoverBox box) const {
  if (box.Empty() || later_.empty()) return box;
  // Inside the card's own box the shown part of that box bounds it.
  if (Inside(box, own_)) return Intersect(box, ownShown_);
  return Exact(box);
}

// The box cut by each later box in turn into at most four pieces each.
// Where the pieces would outgrow the array the cutting stops: their bounds
// then hold more than is shown, never less.
CoverBox CardCover::Exact(CoverBox box) const {
  if (box.Empty()) return box;
  constexpr size_t kPieces = 64;
  std::array<CoverBox, kPieces> first, second;
  CoverBox* pieces = first.data();
  CoverBox* next = second.data();
  size_t count = 1;
  pieces[0] = box;
  for (const CoverBox& c : later_) {
    if (count == 0 || count * 4 > kPieces) break;
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
      const CoverBox& p = pieces[i];
      const CoverBox cut = Intersect(p, c);
      if (cut.Empty()) {
        next[n++] = p;
        continue;
      }
      if (p.y0 < cut.y0) next[n++] = {p.x0, p.y0, p.x1, cut.y0};
      if (cut.y1 < p.y1) next[n++] = {p.x0, cut.y1, p.x1, p.y1};
      if (p.x0 < cut.x0) next[n++] = {p.x0, cut.y0, cut.x0, cut.y1};
      if (cut.x1 < p.x1) next[n++] = {cut.x1, cut.y0, p.x1, cut.y1};
    }
    std::swap(pieces, next);
    count = n;
  }
  if (count == 0) return {};
  CoverBox bounds = pieces[0];
  for (size_t i = 1; i < count; ++i) {
    bounds.x0 = std::min(bounds.x0, pieces[i].x0);
    bounds.y0 = std::min(bounds.y0, pieces[i].y0);
    bounds.x1 = std::max(bounds.x1, pieces[i].x1);
    bounds.y1 = std::max(bounds.y1, pieces[i].y1);
  }
  return bounds;
}

void PutShown(PIMAGE canvas, const CardCover& cover, int x, int y, PCIMAGE image) {
  ShownOnly shown(canvas, cover, ImageCoverBox(x, y, image));
  if (!shown.Hidden()) putimage(canvas, x, y, image);
}

void PutShown(PIMAGE canvas, const CardCover& cover, int x, int y, int w, int h, PCIMAGE image,
              int sx, int sy) {
  ShownOnly shown(canvas, cover, {x, y, x + w, y + h});
  if (!shown.Hidden()) putimage(canvas, x, y, w, h, image, sx, sy);
}

void PutKeyedShown(PIMAGE canvas, const CardCover& cover, PCIMAGE image, int x, int y) {
  ShownOnly shown(canvas, cover, ImageCoverBox(x, y, image));
  if (!shown.Hidden()) PutKeyed(canvas, image, x, y);
}

void BlendShown(PIMAGE canvas, const CardCover& cover, PCIMAGE image, int x, int y, int alpha) {
  ShownOnly shown(canvas, cover, ImageCoverBox(x, y, image));
  if (!shown.Hidden()) putimage_alphablend(canvas, image, x, y, alpha);
}

void TextShown(PIMAGE canvas, const CardCover& cover, int x, int y, std::string_view text) {
  const TextBox ink = textinkbox(x, y, text, canvas);
  ShownOnly shown(canvas, cover, {ink.left, ink.top, ink.right, ink.bottom});
  if (!shown.Hidden()) outtextxy(x, y, text, canvas);
}

void BarShown(PIMAGE canvas, const CardCover& cover, int left, int top, int right, int bottom) {
  ShownOnly shown(canvas, cover,
                  {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
  if (!shown.Hidden()) bar(left, top, right, bottom, canvas);
}

void DrawCardStack(const InputState& input, std::span<CCaseView* const> stack, size_t maps) {
  std::vector<CoverBox> boxes(stack.size());
  for (size_t i = 0; i < stack.size(); ++i) boxes[i] = stack[i]->OverwrittenBox(0);
  for (size_t i = 0; i < stack.size(); ++i) {
    CCaseView& view = *stack[i];
    const std::span<const CoverBox> later(boxes.data() + i + 1, stack.size() - i - 1);
    view.Draw(input, 0, CardCover(later, view.FormBox(0)));
    if (i < maps) DrawLinkLines(view, 1);
  }
}
