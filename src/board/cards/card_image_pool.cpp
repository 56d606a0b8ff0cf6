/*
 * Keeps one process-wide, mutex-guarded pool of freed card images so a new card can reuse a buffer
 * instead of allocating one. ReturnCardImage adds an image only while the pooled pixel total stays
 * within the budget. TakeCardImage removes the smallest image that is big enough and resets it
 * before handing it out. ClearCardImagePool empties the pool.
 */
#include "board/cards/card_image_pool.h"

#include <mutex>
#include <vector>

namespace {

// About the frame, page and highlight images of 110 cards of the minimum size.
constexpr long kPoolPixelBudget = 12L * 1000 * 1000;

// pixels is the sum of width times height over images, and every push and removal adjusts it.
struct Pool {
  std::mutex lock;
  std::vector<ImagePtr> images;
  long pixels = 0;
};

// A function-local static, so the pool is constructed on first use.
Pool& ThePool() {
  static Pool pool;
  return pool;
}

long PixelsOf(const IMAGE& img) { return static_cast<long>(img.width()) * img.height(); }

}  // namespace

ImagePtr TakeCardImage(int w, int h, color_t fill) {
  ImagePtr found;
  {
    Pool& pool = ThePool();
    std::lock_guard guard(pool.lock);
    const long wanted = static_cast<long>(w) * h;
    // The smallest pooled image that holds the size reuses its buffer as it is.
    size_t best = pool.images.size();
    for (size_t i = 0; i < pool.images.size(); ++i) {
      const long have = PixelsOf(*pool.images[i]);
      if (have >= wanted && (best == pool.images.size() || have < PixelsOf(*pool.images[best])))
        best = i;
    }
    if (best < pool.images.size()) {
      found = std::move(pool.images[best]);
      // The last image moves into the emptied slot, so the order of the pooled images is not kept.
      pool.images[best] = std::move(pool.images.back());
      pool.images.pop_back();
      pool.pixels -= PixelsOf(*found);
    }
  }
  if (!found) found = std::make_unique<IMAGE>();
  // A default-constructed image supplies the drawing state, so a reused buffer does not keep the
  // previous card's colours, line style or background mode.
  const IMAGE fresh;
  found->bkcolor = fresh.bkcolor;
  found->color = fresh.color;
  found->fillcolor = fresh.fillcolor;
  found->bkmode = fresh.bkmode;
  found->linestyle = fresh.linestyle;
  found->thickness = fresh.thickness;
  found->Reset(w, h, fill);
  return found;
}

void ReturnCardImage(ImagePtr image) {
  if (!image) return;
  Pool& pool = ThePool();
  std::lock_guard guard(pool.lock);
  const long have = PixelsOf(*image);
  // When adding the image would pass the budget, the image is not kept and is destroyed when the
  // parameter leaves scope.
  if (pool.pixels + have > kPoolPixelBudget) return;  // freed here
  pool.pixels += have;
  pool.images.push_back(std::move(image));
}

void ClearCardImagePool() {
  Pool& pool = ThePool();
  std::lock_guard guard(pool.lock);
  pool.images.clear();
  pool.pixels = 0;
}
