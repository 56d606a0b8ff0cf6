/*
 * Checks the image and drawing layer through its free functions. It covers how newimage sizes and
 * fills images, and how resize and cleardevice reset content whatever the viewport. It also covers
 * how a null image argument resolves to the current target or the window image, and that the fill
 * colour is kept per image. Images live in ImageHolder so they are freed with delimage. The
 * fixture's TearDown clears both the target and the window image so no test inherits another's
 * global state. A last test checks the ranges of random and randomf.
 */
#include "platform/image.h"

#include <gtest/gtest.h>

#include "platform/canvas_window.h"
#include "platform/draw.h"
#include "platform/image_test_util.h"
#include "platform/random.h"
#include "platform/window.h"

namespace {

// A marker colour distinct from every background these tests fill with.
constexpr color_t kRed = 0xFFFF0000;

class ImageTest : public ::testing::Test {
 protected:
  // Both globals are reset because a test may leave a freed image as target or window image, which
  // the next test would then draw into.
  void TearDown() override {
    settarget(nullptr);
    SetWindowImage(nullptr);
  }
};

TEST_F(ImageTest, NewImageSizesAndContent) {
  // Without a size, newimage gives a 1 x 1 image whose only pixel is all zero, unlike the sized
  // case below.
  ImageHolder blank(newimage());
  EXPECT_EQ(blank->width(), 1);
  EXPECT_EQ(blank->height(), 1);
  EXPECT_EQ(At(*blank, 0, 0), 0x00000000u);  // draws as nothing

  ImageHolder sized(newimage(3, 2));
  EXPECT_EQ(getwidth(sized.get()), 3);
  EXPECT_EQ(getheight(sized.get()), 2);
  EXPECT_EQ(At(*sized, 2, 1), 0xFF000000u);  // the default background

  // Non-positive sizes are raised rather than refused: 0 x -4 becomes 1 x 1.
  ImageHolder degenerate(newimage(0, -4));
  EXPECT_EQ(degenerate->width(), 1);
  EXPECT_EQ(degenerate->height(), 1);
}

TEST_F(ImageTest, ResizeClearsToBackgroundAndResetsViewport) {
  ImageHolder img(newimage(4, 4));
  setbkcolor(0xFF123456, img.get());
  setviewport(1, 1, 2, 2, 1, img.get());
  setcolor(kRed, img.get());
  // resize refills every pixel with the background set before it, 0xFF123456, and drops the 2 x 2
  // viewport at (1, 1); the loop checks all 6 x 3 = 18 pixels.
  resize(img.get(), 6, 3);
  ASSERT_EQ(img->width(), 6);
  ASSERT_EQ(img->height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(At(*img, x, y), 0xFF123456u);
  // The whole new image is drawable again, from (0, 0); colours stay.
  putpixel(0, 0, 1, img.get());
  // (5, 2) lies outside the old viewport, so a write landing there shows it was reset.
  putpixel(5, 2, 2, img.get());
  EXPECT_EQ(At(*img, 0, 0), 1u);
  EXPECT_EQ(At(*img, 5, 2), 2u);
  EXPECT_EQ(getcolor(img.get()), kRed);
}

TEST_F(ImageTest, CleardeviceFillsWholeImageWhateverTheViewport) {
  ImageHolder img = FilledImage(5, 5, 0xFF000000);
  setviewport(1, 1, 3, 3, 1, img.get());
  setbkcolor(0xFF00FF00, img.get());
  // The fill ignores the 3 x 3 viewport: corners (0, 0) and (4, 4) lie outside it yet change.
  cleardevice(img.get());
  EXPECT_EQ(At(*img, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(At(*img, 4, 4), 0xFF00FF00u);
}

TEST_F(ImageTest, NullTargetIsTheWindowImage) {
  ImageHolder frame = FilledImage(4, 4, 0xFF000000);
  ImageHolder other = FilledImage(4, 4, 0xFF000000);

  // No window yet: drawing without an image does nothing, and harms nothing.
  settarget(nullptr);
  // With neither a target nor a window image the call changes nothing and the target stays null.
  putpixel(0, 0, kRed);
  EXPECT_EQ(gettarget(), nullptr);

  SetWindowImage(frame.get());
  putpixel(1, 1, kRed);
  EXPECT_EQ(At(*frame, 1, 1), kRed);

  settarget(other.get());
  putpixel(2, 2, kRed);
  EXPECT_EQ(At(*other, 2, 2), kRed);
  // The pixel went only to the explicit target.
  EXPECT_NE(At(*frame, 2, 2), kRed);

  // A target that is deleted falls back to the window.
  other.reset();
  EXPECT_EQ(gettarget(), frame.get());
  putpixel(3, 3, kRed);
  EXPECT_EQ(At(*frame, 3, 3), kRed);
}

// The frame image is what the (headless) window shows, resized or not.
TEST_F(ImageTest, FrameImageIsWhatTheWindowShows) {
  initgraph(4, 3, INIT_NOBORDER | INIT_RENDERMANUAL | INIT_NOFORCEEXIT);
  ImageHolder frame = FilledImage(4, 3, 0xFF102030);
  SetFrameImage(frame.get());
  putpixel(2, 1, kRed);  // the default target is the frame
  // Presenting the frame lets LastFrame return its 4 x 3 = 12 pixels row by row, so index 1 * 4 +
  // 2 is pixel (2, 1).
  delay_fps(60);
  std::vector<uint32_t> shown = headless_window::LastFrame();
  ASSERT_EQ(shown.size(), 12u);
  EXPECT_EQ(shown[0], 0xFF102030u);
  EXPECT_EQ(shown[1 * 4 + 2], kRed);

  resize(frame.get(), 2, 2);
  delay_fps(60);
  // After resizing to 2 x 2, the next shown frame has 4 pixels: the window follows the image's
  // current size.
  EXPECT_EQ(headless_window::LastFrame().size(), 4u);
  // Unset before the holder frees frame at the end of the scope.
  SetFrameImage(nullptr);
  closegraph();
}

TEST_F(ImageTest, DrawingStateBelongsToEachImage) {
  ImageHolder a = FilledImage(2, 2, 0xFF000000);
  ImageHolder b = FilledImage(2, 2, 0xFF000000);
  setfillcolor(kRed, a.get());
  setfillcolor(0xFF0000FF, b.get());
  settarget(a.get());
  // bar takes the fill colour of the current target, so switching targets switches the colour
  // drawn.
  bar(0, 0, 2, 2);
  settarget(b.get());
  bar(0, 0, 2, 2);
  EXPECT_EQ(At(*a, 0, 0), kRed);
  EXPECT_EQ(At(*b, 0, 0), 0xFF0000FFu);
}

TEST_F(ImageTest, RandomStaysInRange) {
  for (int i = 0; i < 2000; ++i) {
    // 2000 draws give a loose check that random(n) stays below n and randomf in [0, 1).
    EXPECT_LT(random(7), 7u);
    double f = randomf();
    EXPECT_GE(f, 0.0);
    EXPECT_LT(f, 1.0);
  }
}

}  // namespace
