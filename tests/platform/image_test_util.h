// Small helpers shared by the canvas tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"

struct ImageDeleter {
  void operator()(IMAGE* img) const { delimage(img); }
};
using ImageHolder = std::unique_ptr<IMAGE, ImageDeleter>;

// A w x h image filled with one colour.
inline ImageHolder FilledImage(int w, int h, color_t fill) {
  ImageHolder img(newimage(w, h));
  setbkcolor(fill, img.get());
  cleardevice(img.get());
  return img;
}

inline color_t At(const IMAGE& img, int x, int y) { return img.row(y)[x]; }

// The image as rows of characters: '#' where the pixel equals `ink`, '.'
// elsewhere. Compact to compare small drawings exactly.
inline std::vector<std::string> Picture(const IMAGE& img, color_t ink) {
  std::vector<std::string> rows;
  for (int y = 0; y < img.height(); ++y) {
    std::string row;
    for (int x = 0; x < img.width(); ++x) row += At(img, x, y) == ink ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}
