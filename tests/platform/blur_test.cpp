#include "platform/blur.h"

#include <gtest/gtest.h>

#include "platform/image_test_util.h"

namespace {

// A 5 x 5 black image with one white pixel in the middle (alpha 0x80, which
// the blur must keep).
ImageHolder Spot() {
  ImageHolder img = FilledImage(5, 5, 0x80000000);
  img->row(2)[2] = 0x80FFFFFF;
  return img;
}

color_t Grey(int v) { return 0x80000000u | (v << 16) | (v << 8) | v; }

TEST(BlurTest, EightNeighbourWeights) {
  ImageHolder img = Spot();
  imagefilter_blurring(img.get(), 240, 256);
  // Centre 255 * 128 / 1024 = 31.9 -> 32; every neighbour 255 * 112 / 1024 = 27.9 -> 28.
  EXPECT_EQ(At(*img, 2, 2), Grey(32));
  for (auto [x, y] : {std::pair{1, 1}, {2, 1}, {3, 1}, {1, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}) {
    EXPECT_EQ(At(*img, x, y), Grey(28)) << x << "," << y;
  }
  EXPECT_EQ(At(*img, 0, 0), Grey(0));
  EXPECT_EQ(At(*img, 4, 2), Grey(0));
}

TEST(BlurTest, FourNeighbourWeights) {
  ImageHolder img = Spot();
  imagefilter_blurring(img.get(), 127, 256);
  // Centre 255 * 4 / 512 = 1.99 -> 2; the four neighbours 255 * 127 / 512 = 63.3 -> 63.
  EXPECT_EQ(At(*img, 2, 2), Grey(2));
  EXPECT_EQ(At(*img, 2, 1), Grey(63));
  EXPECT_EQ(At(*img, 1, 2), Grey(63));
  EXPECT_EQ(At(*img, 1, 1), Grey(0));  // diagonals take nothing
}

TEST(BlurTest, UniformAreasKeepTheirColourAndBrightnessScales) {
  for (int intensity : {0, 64, 127, 128, 200, 240, 255}) {
    ImageHolder img = FilledImage(6, 4, 0xFF204080);
    imagefilter_blurring(img.get(), intensity, 256);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) ASSERT_EQ(At(*img, x, y), 0xFF204080u) << intensity;
  }
  ImageHolder dim = FilledImage(3, 3, 0xFF204081);
  imagefilter_blurring(dim.get(), 240, 128);
  EXPECT_EQ(At(*dim, 1, 1), 0xFF102041u);  // halves, rounded: 0x81 / 2 = 64.5 -> 65
}

TEST(BlurTest, RegionOnlyAndItsEdgesRepeat) {
  // Left half white, right half black; blur only the right half: its first
  // column sees no white, because the region's own edge repeats.
  ImageHolder img = FilledImage(6, 3, 0xFF000000);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) img->row(y)[x] = 0xFFFFFFFF;
  imagefilter_blurring(img.get(), 255, 256, 3, 0, 3, 3);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(At(*img, 2, y), 0xFFFFFFFFu);
    EXPECT_EQ(At(*img, 3, y), 0xFF000000u);
  }
  // The same without a region spreads the white to the right.
  ImageHolder whole = FilledImage(6, 3, 0xFF000000);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) whole->row(y)[x] = 0xFFFFFFFF;
  imagefilter_blurring(whole.get(), 255, 256);
  EXPECT_GT(At(*whole, 3, 1) & 0xFF, 0u);
}

}  // namespace
