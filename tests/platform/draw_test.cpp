/*
 * Exercises the raster primitives on small images filled with kPaper and drawn in kInk, checking
 * results as text rows where Picture marks pixels of the given colour with '#' and every other
 * pixel with '.'. Boxes, lines and fills all share one convention: the right and bottom
 * coordinates, and a line's end point, are excluded. The viewport moves the origin and, when
 * clipping, bounds every primitive. LimitDrawing narrows drawing further. Each case builds a fresh
 * image, so its colour, line style and viewport settings never carry into the next case.
 */
#include "platform/draw.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image_test_util.h"

namespace {

// Opaque colours, so the pixel compares in Picture and At are exact.
constexpr color_t kInk = 0xFFFF0000;
constexpr color_t kPaper = 0xFF000000;

using Rows = std::vector<std::string>;

// The name only labels failures. The expected rows list the image from top to bottom.
struct BoxCase {
  const char* name;
  int l, t, r, b;
  Rows expected;
};

TEST(DrawTest, BarExcludesRightAndBottomEdges) {
  // Swapped corners are normalised before filling. Equal left and right give an empty fill. In
  // "beyond the image", (-3,2)-(9,9) is clipped to columns 0..4 and rows 2..3.
  const BoxCase cases[] = {
      {"plain", 1, 1, 4, 3, {".....", ".###.", ".###.", "....."}},
      {"corners swapped", 4, 3, 1, 1, {".....", ".###.", ".###.", "....."}},
      {"zero width", 2, 0, 2, 4, {".....", ".....", ".....", "....."}},
      {"beyond the image", -3, 2, 9, 9, {".....", ".....", "#####", "#####"}},
  };
  for (const BoxCase& c : cases) {
    ImageHolder img = FilledImage(5, 4, kPaper);
    setfillcolor(kInk, img.get());
    bar(c.l, c.t, c.r, c.b, img.get());
    EXPECT_EQ(Picture(*img, kInk), c.expected) << c.name;
  }
}

// Fills of every length from every alignment write exactly their span.
TEST(DrawTest, BarsOfEveryLengthAndAlignmentFillExactlyTheirSpan) {
  // The span ends at most at 9 + 80 = 89, inside the 100-wide image, so no clipping interferes.
  // Each length is tried at ten start offsets. ASSERT stops at the first wrong pixel.
  for (int length = 0; length <= 80; ++length) {
    for (int at = 0; at <= 9; ++at) {
      ImageHolder img = FilledImage(100, 3, kPaper);
      setfillcolor(kInk, img.get());
      bar(at, 1, at + length, 2, img.get());
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 100; ++x)
          ASSERT_EQ(At(*img, x, y), y == 1 && x >= at && x < at + length ? kInk : kPaper)
              << length << " at " << at << ", x " << x;
    }
  }
}

TEST(DrawTest, RectangleOutlinesTheBarBox) {
  // The outline covers the same pixels as the bar's box, so (0,0)-(5,4) edges columns 0..4 and
  // rows 0..3. Swapped (4,3)-(1,0) becomes columns 1..3 and rows 0..2.
  const BoxCase cases[] = {
      {"plain", 0, 0, 5, 4, {"#####", "#...#", "#...#", "#####"}},
      {"one column", 1, 0, 2, 3, {".#...", ".#...", ".#...", "....."}},
      {"corners swapped", 4, 3, 1, 0, {".###.", ".#.#.", ".###.", "....."}},
  };
  for (const BoxCase& c : cases) {
    ImageHolder img = FilledImage(5, 4, kPaper);
    setcolor(kInk, img.get());
    rectangle(c.l, c.t, c.r, c.b, img.get());
    EXPECT_EQ(Picture(*img, kInk), c.expected) << c.name;
  }
}

TEST(DrawTest, LineStopsBeforeItsEnd) {
  struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    Rows expected;
  };
  // Gentle slope from (0,0) to (4,2): at x=1, y is 0.5, which rounds to 1; at x=3, y is 1.5, which
  // rounds to 2. The end pixel (4,2) is left out. A line to its own start draws nothing.
  const LineCase cases[] = {
      {"horizontal", 0, 1, 4, 1, {".....", "####.", "....."}},
      {"leftwards", 4, 1, 0, 1, {".....", ".####", "....."}},
      {"vertical", 2, 0, 2, 3, {"..#..", "..#..", "..#.."}},
      {"upwards", 1, 2, 1, -1, {".#...", ".#...", ".#..."}},
      {"cut by the right edge", 3, 2, 9, 2, {".....", ".....", "...##"}},
      {"gentle slope rounds half away", 0, 0, 4, 2, {"#....", ".##..", "...#."}},
      {"to its own start", 2, 1, 2, 1, {".....", ".....", "....."}},
  };
  for (const LineCase& c : cases) {
    ImageHolder img = FilledImage(5, 3, kPaper);
    setcolor(kInk, img.get());
    line(c.x1, c.y1, c.x2, c.y2, img.get());
    EXPECT_EQ(Picture(*img, kInk), c.expected) << c.name;
  }
}

// The one-pixel window border: four lines whose missing end points are
// exactly covered by the next line.
TEST(DrawTest, BorderLinesCloseTheFrame) {
  // The top line stops at x=4, and the right line starts at (5,0), covering that corner. The side
  // lines end at y=h, which is clipped. The bottom line's end at x=w is clipped too.
  const int w = 6, h = 4;
  ImageHolder img = FilledImage(w, h, kPaper);
  setcolor(kInk, img.get());
  line(0, 0, w - 1, 0, img.get());
  line(0, 0, 0, h, img.get());
  line(w - 1, 0, w - 1, h, img.get());
  line(0, h - 1, w, h - 1, img.get());
  EXPECT_EQ(Picture(*img, kInk), (Rows{"######", "#....#", "#....#", "######"}));
}

TEST(DrawTest, DashedTwoPixelLine) {
  ImageHolder img = FilledImage(26, 4, kPaper);
  setcolor(kInk, img.get());
  // CENTER_LINE gives 8 drawn and 4 skipped pixels. The line's end at x=26 is omitted, so column
  // 25 closes with the second dash pixel. The width adds the row below.
  setlinestyle(CENTER_LINE, 2, img.get());
  line(0, 1, 26, 1, img.get());
  const std::string dashes = "########....########....##";
  EXPECT_EQ(Picture(*img, kInk), (Rows{std::string(26, '.'), dashes, dashes, std::string(26, '.')}));

  // Vertical: the second pixel lies to the right; level: below, cut by the
  // image's bottom.
  ImageHolder tall = FilledImage(3, 3, kPaper);
  setcolor(kInk, tall.get());
  setlinestyle(SOLID_LINE, 2, tall.get());
  // The upright line covers columns 0 and 1. The level line from x=2 down to x=1 adds row 3, which
  // is clipped away; column 0 of row 2 comes from the upright line.
  line(0, 0, 0, 3, tall.get());
  line(2, 2, 0, 2, tall.get());
  EXPECT_EQ(Picture(*tall, kInk), (Rows{"##.", "##.", "###"}));
}

// Level and upright dashed lines in all four directions, cut at both ends
// mid-dash and mid-gap: the dashes keep counting from the line's start.
TEST(DrawTest, DashesCountFromTheStartWhereverTheClipCuts) {
  struct DashCase {
    int x1, y1, x2, y2;
  };
  // Rightwards, leftwards, downwards and upwards, each running from 1 to 38.
  const DashCase cases[] = {{1, 3, 38, 3}, {38, 5, 1, 5}, {4, 1, 4, 38}, {6, 38, 6, 1}};
  for (const DashCase& c : cases) {
    // Cuts 0..13 move both clip edges through a full 12-pixel dash-and-gap cycle.
    for (int cut = 0; cut < 14; ++cut) {
      ImageHolder img = FilledImage(40, 40, kPaper);
      setcolor(kInk, img.get());
      setlinestyle(CENTER_LINE, 1, img.get());
      // The limit keeps x and y in [cut, 40 - cut), matching the inside test of the expected image
      // below.
      LimitDrawing(img.get(), cut, cut, 40 - cut, 40 - cut);
      line(c.x1, c.y1, c.x2, c.y2, img.get());
      UnlimitDrawing(img.get());
      ImageHolder want = FilledImage(40, 40, kPaper);
      // dx and dy are the step signs. The step count equals the pixels drawn, since the end is
      // omitted. With cut 5 on a line starting at 1, the first visible pixel is k=4, and k%12 is
      // 4, so it is still inside the first dash.
      const int dx = (c.x2 > c.x1) - (c.x2 < c.x1), dy = (c.y2 > c.y1) - (c.y2 < c.y1);
      const int steps = std::abs(c.x2 - c.x1) + std::abs(c.y2 - c.y1);
      for (int k = 0; k < steps; ++k) {
        const int x = c.x1 + k * dx, y = c.y1 + k * dy;
        const bool inside = x >= cut && x < 40 - cut && y >= cut && y < 40 - cut;
        if (k % 12 < 8 && inside) want->row(y)[x] = kInk;
      }
      EXPECT_EQ(Picture(*img, kInk), Picture(*want, kInk)) << c.x1 << "," << c.y1 << " cut " << cut;
    }
  }
}

TEST(DrawTest, ViewportMovesOriginAndClips) {
  ImageHolder img = FilledImage(8, 6, kPaper);
  setfillcolor(kInk, img.get());
  // The origin moves to (2,1), and clipping keeps columns 2..5 and rows 1..3, so the oversized bar
  // fills exactly that box.
  setviewport(2, 1, 6, 4, 1, img.get());
  bar(-10, -10, 100, 100, img.get());
  EXPECT_EQ(Picture(*img, kInk),
            (Rows{"........", "..####..", "..####..", "..####..", "........", "........"}));

  // Without clipping the origin still applies, the viewport no longer bounds.
  ImageHolder free = FilledImage(8, 6, kPaper);
  // With clipping off, putpixel(5,4) lands at image (7,5), outside the 1x1 viewport. getpixel
  // reads through the same origin, so (6,0) is image (8,1), beyond the 8-wide image, and returns
  // 0.
  setviewport(2, 1, 3, 2, 0, free.get());
  putpixel(0, 0, kInk, free.get());
  putpixel(5, 4, kInk, free.get());
  EXPECT_EQ(At(*free, 2, 1), kInk);
  EXPECT_EQ(At(*free, 7, 5), kInk);
  EXPECT_EQ(getpixel(0, 0, free.get()), kInk);
  EXPECT_EQ(getpixel(6, 0, free.get()), 0u);  // outside the image
}

TEST(DrawTest, ExtremeCoordinatesAreClippedNotWalked) {
  ImageHolder img = FilledImage(4, 3, kPaper);
  setcolor(kInk, img.get());
  setfillcolor(kInk, img.get());
  // Only the line reaches the view: y=0 maps to image row 1, columns 1..3. The bar, the rectangle
  // edges and the huge circle all fall outside.
  setviewport(1, 1, 4, 3, 1, img.get());  // a non-zero origin on top
  line(INT_MIN, 0, INT_MAX, 0, img.get());
  bar(INT_MIN, INT_MIN, INT_MAX, INT_MIN + 1, img.get());
  rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX, img.get());
  circle(INT_MAX, INT_MAX, INT_MAX, img.get());
  EXPECT_EQ(Picture(*img, kInk), (Rows{"....", ".###", "...."}));
}

// The bubble of the charts: a circle in its (D + 1) square image, filled from
// its centre with the circle colour as border, on black.
TEST(DrawTest, CircleWithFloodFillMakesADisc) {
  ImageHolder img = FilledImage(11, 11, kPaper);
  setcolor(kInk, img.get());
  setfillcolor(kInk, img.get());
  // Radius 5 around (5,5) touches all four edges of the 11x11 image.
  circle(5, 5, 5, img.get());
  EXPECT_EQ(Picture(*img, kInk), (Rows{
                                     "...#####...",
                                     "..#.....#..",
                                     ".#.......#.",
                                     "#.........#",
                                     "#.........#",
                                     "#.........#",
                                     "#.........#",
                                     "#.........#",
                                     ".#.......#.",
                                     "..#.....#..",
                                     "...#####...",
                                 }));
  // The fill colour equals the border colour, so the interior and the outline read as one disc.
  floodfill(5, 5, kInk, img.get());
  EXPECT_EQ(Picture(*img, kInk), (Rows{
                                     "...#####...",
                                     "..#######..",
                                     ".#########.",
                                     "###########",
                                     "###########",
                                     "###########",
                                     "###########",
                                     "###########",
                                     ".#########.",
                                     "..#######..",
                                     "...#####...",
                                 }));
  ImageHolder dot = FilledImage(3, 3, kPaper);
  setcolor(kInk, dot.get());
  // Radius 0 plots only the centre pixel.
  circle(1, 1, 0, dot.get());
  EXPECT_EQ(Picture(*dot, kInk), (Rows{"...", ".#.", "..."}));
}

TEST(DrawTest, FloodFillStopsAtBorderRgbAndViewport) {
  constexpr color_t kFill = 0xFF00FF00;
  ImageHolder img = FilledImage(7, 3, kPaper);
  // A wall whose alpha differs from the border colour's: still a wall.
  for (int y = 0; y < 3; ++y) putpixel(3, y, 0x10FFFFFF, img.get());
  setfillcolor(kFill, img.get());
  floodfill(1, 1, 0xFFFFFFFF, img.get());
  EXPECT_EQ(Picture(*img, kFill), (Rows{"###....", "###....", "###...."}));

  // A seed on the border fills nothing; a fill colour equal to the area's
  // colour still ends.
  floodfill(3, 1, 0xFFFFFFFF, img.get());
  EXPECT_EQ(At(*img, 3, 1), 0x10FFFFFFu);
  setfillcolor(kPaper, img.get());
  // Refilling an area with its own colour must end and leave the area unchanged.
  floodfill(5, 1, 0xFFFFFFFF, img.get());
  EXPECT_EQ(At(*img, 5, 1), kPaper);

  // The viewport bounds the fill like a wall.
  ImageHolder open = FilledImage(6, 2, kPaper);
  setfillcolor(kFill, open.get());
  // The clipped viewport spans columns 0..3, so the fill halts at column 4 even with no border
  // there.
  setviewport(0, 0, 4, 2, 1, open.get());
  floodfill(0, 0, 0xFFFFFFFF, open.get());
  EXPECT_EQ(Picture(*open, kFill), (Rows{"####..", "####.."}));
}

}  // namespace
