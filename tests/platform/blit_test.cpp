#include "platform/blit.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "platform/draw.h"
#include "platform/image_test_util.h"

namespace {

// A source whose pixel (x, y) is 0xFF000000 | y << 8 | x: every pixel names
// where it came from.
ImageHolder Numbered(int w, int h) {
  ImageHolder img(newimage(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->row(y)[x] = 0xFF000000u | (y << 8) | x;
  return img;
}

color_t Src(int x, int y) { return 0xFF000000u | (y << 8) | x; }

// The blend rule stated independently of the code: each channel
// round((S * w + D * (255 - w)) / 255), the source alpha taken as 255.
color_t Expected(color_t s, color_t d, int w) {
  color_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    double sc = shift == 24 ? 255 : (s >> shift) & 0xFF;
    double dc = (d >> shift) & 0xFF;
    out |= static_cast<color_t>(std::lround((sc * w + dc * (255 - w)) / 255.0)) << shift;
  }
  return out;
}

TEST(BlitTest, PutimageClipsNegativePositionsAndSourceRectangles) {
  ImageHolder src = Numbered(4, 4);
  ImageHolder dst = FilledImage(4, 4, 0);
  putimage(dst.get(), -1, -2, src.get());
  EXPECT_EQ(At(*dst, 0, 0), Src(1, 2));
  EXPECT_EQ(At(*dst, 2, 1), Src(3, 3));
  EXPECT_EQ(At(*dst, 3, 0), 0u);  // beyond the source's right edge
  EXPECT_EQ(At(*dst, 0, 2), 0u);  // below its bottom edge

  // A source rectangle partly left of and below the source image.
  ImageHolder part = FilledImage(4, 4, 0);
  putimage(part.get(), 1, 1, 3, 5, src.get(), -1, 2);
  EXPECT_EQ(At(*part, 1, 1), 0u);          // source column -1 does not exist
  EXPECT_EQ(At(*part, 2, 1), Src(0, 2));
  EXPECT_EQ(At(*part, 3, 2), Src(1, 3));
  EXPECT_EQ(At(*part, 2, 3), 0u);          // source row 4 does not exist
}

TEST(BlitTest, PutimageFollowsTargetViewport) {
  ImageHolder src = Numbered(4, 4);
  ImageHolder dst = FilledImage(6, 6, 0);
  settarget(dst.get());
  setviewport(2, 2, 4, 5);
  putimage(-1, 0, src.get());
  settarget(nullptr);
  // Drawn from viewport corner (1, 2) on, visible only inside [2, 4) x [2, 5).
  EXPECT_EQ(At(*dst, 2, 2), Src(1, 0));
  EXPECT_EQ(At(*dst, 3, 4), Src(2, 2));
  EXPECT_EQ(At(*dst, 1, 2), 0u);
  EXPECT_EQ(At(*dst, 4, 2), 0u);
  EXPECT_EQ(At(*dst, 2, 5), 0u);
}

TEST(BlitTest, StretchedCopyTakesNearestPixels) {
  ImageHolder src = Numbered(4, 2);
  ImageHolder up = FilledImage(8, 4, 0);
  putimage(up.get(), 0, 0, 8, 4, src.get(), 0, 0, 4, 2);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(*up, x, y), Src(x / 2, y / 2)) << x << "," << y;

  // Halving takes the odd columns: 2i + 1 scaled by 4 / (2 * 2).
  ImageHolder down = FilledImage(2, 1, 0);
  putimage(down.get(), 0, 0, 2, 1, src.get(), 0, 0, 4, 2);
  EXPECT_EQ(At(*down, 0, 0), Src(1, 1));
  EXPECT_EQ(At(*down, 1, 0), Src(3, 1));

  // Clipped on the left: the visible part keeps its place in the mapping.
  ImageHolder clipped = FilledImage(6, 4, 0);
  putimage(clipped.get(), -2, 0, 8, 4, src.get(), 0, 0, 4, 2);
  EXPECT_EQ(At(*clipped, 0, 0), Src(1, 0));
  EXPECT_EQ(At(*clipped, 5, 3), Src(3, 1));
}

TEST(BlitTest, InvertedCopyKeepsAlpha) {
  ImageHolder src(newimage(2, 1));
  src->row(0)[0] = 0x80123456;
  src->row(0)[1] = 0xFF000000;
  ImageHolder dst = FilledImage(2, 1, 0);
  putimage(dst.get(), 0, 0, src.get(), NOTSRCCOPY);
  EXPECT_EQ(At(*dst, 0, 0), 0x80EDCBA9u);
  EXPECT_EQ(At(*dst, 1, 0), 0xFFFFFFFFu);

  // Stretched and inverted, as body thumbnails of a selected line are drawn.
  ImageHolder big = FilledImage(4, 2, 0);
  putimage(big.get(), 0, 0, 4, 2, src.get(), 0, 0, 2, 1, NOTSRCCOPY);
  EXPECT_EQ(At(*big, 1, 1), 0x80EDCBA9u);
  EXPECT_EQ(At(*big, 3, 0), 0xFFFFFFFFu);
}

// Rows of 15 pixels run through every kernel width: eight at a time, four at
// a time, and one at a time for the last three.
constexpr int kRow = 15;
constexpr color_t kSources[kRow] = {0xFFFF0000, 0x00FF0000, 0x80102030, 0xFFFFFFFF, 0x00000000,
                                    0x7F00FF7F, 0xC0C0C0C0, 0x01FF00FF, 0xFE123456, 0x40FFFFFF,
                                    0xFFFF0000, 0x00000000, 0x99999999, 0x00FF0000, 0x80FFFF00};
constexpr color_t kDests[kRow] = {0xFF0000FF, 0xFF0000FF, 0x00000000, 0x40506070, 0xFFFFFFFF,
                                  0xFF808080, 0x01020304, 0xFF000000, 0x00FFFFFF, 0x7F7F7F7F,
                                  0xFF00FF00, 0x12345678, 0xFFFFFFFF, 0x00000000, 0xFF0000FF};

ImageHolder Row(const color_t (&px)[kRow]) {
  ImageHolder img(newimage(kRow, 1));
  for (int i = 0; i < kRow; ++i) img->row(0)[i] = px[i];
  return img;
}

TEST(BlitTest, AlphablendArithmetic) {
  ImageHolder src = Row(kSources);
  for (int alpha : {0, 1, 127, 128, 200, 254, 255}) {
    ImageHolder dst = Row(kDests);
    putimage_alphablend(dst.get(), src.get(), 0, 0, alpha);
    for (int i = 0; i < kRow; ++i) {
      EXPECT_EQ(At(*dst, i, 0), Expected(kSources[i], kDests[i], alpha)) << "alpha " << alpha << " pixel " << i;
    }
  }
  // The three corner values written out.
  ImageHolder red = Row(kSources);
  ImageHolder d = Row(kDests);
  putimage_alphablend(d.get(), red.get(), 0, 0, 128, 0, 0, 1, 1);
  EXPECT_EQ(At(*d, 0, 0), 0xFF80007Fu);  // (255*128)/255 = 128, (255*127)/255 = 127
  EXPECT_EQ(At(*d, 1, 0), kDests[1]);    // outside the 1 x 1 source rectangle
  // The source's own alpha plays no part: a clear red blends like red.
  ImageHolder d2 = Row(kDests);
  putimage_alphablend(d2.get(), red.get(), 0, 0, 128, 1, 0, 1, 1);
  EXPECT_EQ(At(*d2, 0, 0), 0xFF80007Fu);
  // Out-of-range alphas are cut, not wrapped.
  ImageHolder d3 = Row(kDests);
  putimage_alphablend(d3.get(), red.get(), 0, 0, 256);
  EXPECT_EQ(At(*d3, 0, 0), 0xFFFF0000u);
}

TEST(BlitTest, PerPixelAlpha) {
  ImageHolder src = Row(kSources);
  ImageHolder dst = Row(kDests);
  putimage_withalpha(dst.get(), src.get(), 0, 0);
  for (int i = 0; i < kRow; ++i) {
    EXPECT_EQ(At(*dst, i, 0), Expected(kSources[i], kDests[i], kSources[i] >> 24)) << "pixel " << i;
  }
  EXPECT_EQ(At(*dst, 1, 0), kDests[1]);     // alpha 0: untouched
  EXPECT_EQ(At(*dst, 0, 0), kSources[0]);   // alpha 255: copied
  EXPECT_EQ(At(*dst, 2, 0) >> 24, 0x80u);   // over a clear pixel the alpha is the source's
}

TEST(BlitTest, ColourKeyIgnoresAlphaAndBlendsTheRest) {
  ImageHolder src = Row(kSources);
  for (int alpha : {128, 255}) {
    ImageHolder dst = Row(kDests);
    // Key 0xFF0000 matches both the opaque and the clear red.
    putimage_alphatransparent(dst.get(), src.get(), 0, 0, 0x00FF0000, alpha);
    for (int i = 0; i < kRow; ++i) {
      bool keyed = (kSources[i] & 0x00FFFFFF) == 0x00FF0000;
      color_t want = keyed ? kDests[i] : Expected(kSources[i], kDests[i], alpha);
      EXPECT_EQ(At(*dst, i, 0), want) << "alpha " << alpha << " pixel " << i;
    }
  }
  // Black transparent, as skin images are drawn: opaque and clear black both vanish.
  ImageHolder black(newimage(2, 1));
  black->row(0)[0] = 0xFF000000;
  black->row(0)[1] = 0x00000000;
  ImageHolder dst = FilledImage(2, 1, 0xFF336699);
  putimage_alphatransparent(dst.get(), black.get(), 0, 0, 0xFF000000, 255);
  EXPECT_EQ(At(*dst, 0, 0), 0xFF336699u);
  EXPECT_EQ(At(*dst, 1, 0), 0xFF336699u);
}

TEST(BlitTest, BlendsClipLikeCopies) {
  ImageHolder src = Numbered(4, 4);
  ImageHolder dst = FilledImage(3, 3, 0xFF000000);
  setviewport(1, 1, 3, 3, 1, dst.get());
  putimage_alphablend(dst.get(), src.get(), -2, -1, 255, 1, 1, 0, 0);
  // Viewport corner (1, 1) + (-2, -1) = (-1, 0) gets source (1, 1).
  EXPECT_EQ(At(*dst, 1, 1), Src(3, 2));
  EXPECT_EQ(At(*dst, 2, 1), 0xFF000000u);  // beyond the source's right edge
  EXPECT_EQ(At(*dst, 1, 2), Src(3, 3));
  EXPECT_EQ(At(*dst, 0, 0), 0xFF000000u);  // outside the viewport
}

// Rows of every length from every alignment of the destination: the copy
// writes exactly its span, each pixel from its place in the source.
TEST(BlitTest, CopiesOfEveryLengthAndAlignmentWriteExactlyTheirSpan) {
  ImageHolder src = Numbered(90, 2);
  for (int length = 0; length <= 80; ++length) {
    for (int at = 0; at <= 9; ++at) {
      ImageHolder dst = FilledImage(100, 2, 0x12345678);
      putimage(dst.get(), at, 1, length, 1, src.get(), 5, 1);
      for (int x = 0; x < 100; ++x) {
        const bool inside = x >= at && x < at + length;
        ASSERT_EQ(At(*dst, x, 1), inside ? Src(x - at + 5, 1) : 0x12345678u) << length << " at " << at << ", x " << x;
        ASSERT_EQ(At(*dst, x, 0), 0x12345678u);
      }
    }
  }
}

TEST(BlitTest, OverlappingSelfCopyReadsTheOriginal) {
  ImageHolder img = Numbered(5, 5);
  putimage(img.get(), 1, 1, 4, 4, img.get(), 0, 0);
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) EXPECT_EQ(At(*img, x, y), Src(x - 1, y - 1));
  ImageHolder again = Numbered(5, 5);
  putimage_alphablend(again.get(), again.get(), 1, 0, 255);
  EXPECT_EQ(At(*again, 4, 0), Src(3, 0));
}

}  // namespace
