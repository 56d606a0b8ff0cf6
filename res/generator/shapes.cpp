/*
 * Draws the skin images' shapes and text straight into an image with hard edges: each pixel is
 * either left as it was or set to exactly the given colour, with no anti-aliasing. Rounded
 * rectangles are filled with one pixel-high bar per row, pulled in by a corner inset. Discs and
 * rings test each pixel centre's distance, and triangles test it against the three edges. The text
 * helpers set the face and size on the image before measuring or drawing. KeyOut turns a finished
 * image's underlay colour into clear pixels.
 */
#include "res/generator/shapes.h"

#include <algorithm>
#include <cmath>

#include "platform/draw.h"
#include "platform/text.h"

namespace {

constexpr const char* kFace = "微软雅黑";

// Horizontal span of a rounded rectangle's row: how far the corner arc pulls
// the row in from the sides.
int CornerInset(int row, int h, int r) {
  // dy is 1 for the arc row next to the straight middle and r for the outermost row; middle rows
  // keep -1 and get no inset.
  int dy = -1;
  if (row < r) dy = r - row;
  if (row >= h - r) dy = row - (h - r - 1);
  if (dy < 0) return 0;
  // The arc is sampled at the pixel centre: with r = 4, row 0 gets inset 2, row 1 inset 1, and
  // rows 2 and 3 inset 0.
  double fy = dy - 0.5;
  double dx = std::sqrt(std::max(0.0, static_cast<double>(r) * r - fy * fy));
  return static_cast<int>(std::lround(r - dx));
}

void Font(PIMAGE img, int height, bool bold) {
  setfont(-height, 0, kFace, FontStyle{bold}, img);
  setbkmode(TRANSPARENT, img);
}

}  // namespace

void FillRoundRect(PIMAGE img, int x, int y, int w, int h, int r, color_t colour) {
  // Capping r at half the shorter side keeps the top and bottom arcs from overlapping; w = 10, h =
  // 6, r = 10 draws with r = 3.
  r = std::clamp(r, 0, std::min(w, h) / 2);
  setfillcolor(colour, img);
  for (int row = 0; row < h; ++row) {
    int inset = CornerInset(row, h, r);
    bar(x + inset, y + row, x + w - inset, y + row + 1, img);
  }
}

void FrameRoundRect(PIMAGE img, int x, int y, int w, int h, int r, color_t fill, color_t outline) {
  // The outline is drawn first as a whole shape, then the fill one pixel in with a radius one
  // smaller. In the reverse order the outline would cover the fill.
  FillRoundRect(img, x, y, w, h, r, outline);
  FillRoundRect(img, x + 1, y + 1, w - 2, h - 2, std::max(0, r - 1), fill);
}

void FillDisc(PIMAGE img, double cx, double cy, double r, color_t colour) {
  FillRing(img, cx, cy, r, r, colour);
}

void FillRing(PIMAGE img, double cx, double cy, double r, double thickness, color_t colour) {
  const double inner = std::max(0.0, r - thickness);
  const int y0 = static_cast<int>(std::floor(cy - r)), y1 = static_cast<int>(std::ceil(cy + r));
  const int x0 = static_cast<int>(std::floor(cx - r)), x1 = static_cast<int>(std::ceil(cx + r));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d <= r && d >= inner) putpixel(x, y, colour, img);
    }
  }
}

void FillTriangle(PIMAGE img, double x0, double y0, double x1, double y1, double x2, double y2,
                  color_t colour) {
  auto edge = [](double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  };
  const int minX = static_cast<int>(std::floor(std::min({x0, x1, x2})));
  const int maxX = static_cast<int>(std::ceil(std::max({x0, x1, x2})));
  const int minY = static_cast<int>(std::floor(std::min({y0, y1, y2})));
  const int maxY = static_cast<int>(std::ceil(std::max({y0, y1, y2})));
  // Dividing by this signed area makes the inside test hold for either winding. A zero area means
  // the corners are collinear, so nothing is drawn and there is no division by zero.
  const double area = edge(x0, y0, x1, y1, x2, y2);
  if (area == 0) return;
  for (int y = minY; y <= maxY; ++y) {
    for (int x = minX; x <= maxX; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double a = edge(x1, y1, x2, y2, px, py) / area;
      double b = edge(x2, y2, x0, y0, px, py) / area;
      double c = edge(x0, y0, x1, y1, px, py) / area;
      if (a >= 0 && b >= 0 && c >= 0) putpixel(x, y, colour, img);
    }
  }
}

void CentreText(PIMAGE img, std::string_view text, int cx, int cy, int height, color_t colour,
                bool bold) {
  // The font must be set first, because textwidth and textheight read the image's current font.
  Font(img, height, bold);
  int w = textwidth(text, img), h = textheight(text, img);
  setcolor(colour, img);
  outtextxy(cx - w / 2, cy - h / 2, text, img);
}

void PutText(PIMAGE img, std::string_view text, int x, int y, int height, color_t colour,
             bool bold) {
  Font(img, height, bold);
  setcolor(colour, img);
  outtextxy(x, y, text, img);
}

int TextWidth(PIMAGE img, std::string_view text, int height, bool bold) {
  Font(img, height, bold);
  return textwidth(text, img);
}

void KeyOut(PIMAGE img, color_t underlay) {
  const color_t key = underlay & 0x00FFFFFF;
  for (int y = 0; y < img->height(); ++y) {
    color_t* row = img->row(y);
    for (int x = 0; x < img->width(); ++x) {
      color_t rgb = row[x] & 0x00FFFFFF;
      // The key test comes first, so with a black underlay (key 0) every black pixel is cleared
      // and none is lifted.
      if (rgb == key) {
        row[x] = 0x00000000;
      } else if (rgb == 0) {
        row[x] = 0xFF010101;
      }
    }
  }
}
