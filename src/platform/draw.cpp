#include "platform/draw.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/canvas_kernels.h"
#include "platform/canvas_target.h"

namespace {

constexpr int kDashOn = 8;
constexpr int kDashPeriod = 12;

// A drawing call's image, clip and origin in one place.
struct Canvas {
  IMAGE* im;
  ClipRect clip;
  int64_t ox, oy;

  explicit Canvas(IMAGE* image) : im(image) {
    if (im) {
      clip = DrawClip(*im);
      ox = OriginX(*im);
      oy = OriginY(*im);
    } else {
      ox = oy = 0;
    }
  }
  bool Usable() const { return im && !clip.Empty(); }

  // Plots at image coordinates, dropping what lies outside the clip.
  void Plot(int64_t x, int64_t y, color_t c) const {
    if (!clip.Contains(x, y)) return;
    im->row(static_cast<int>(y))[x] = c;
  }

  // Fills [x0, x1) x [y0, y1) in image coordinates, clipped.
  void Fill(int64_t x0, int64_t y0, int64_t x1, int64_t y1, color_t c) const {
    x0 = std::max<int64_t>(x0, clip.x0);
    y0 = std::max<int64_t>(y0, clip.y0);
    x1 = std::min<int64_t>(x1, clip.x1);
    y1 = std::min<int64_t>(y1, clip.y1);
    if (x0 >= x1 || y0 >= y1) return;
    const int n = static_cast<int>(x1 - x0);
    if (n < 8) {
      // Upright lines and slivers: a call per row would cost more than the pixels.
      for (int64_t y = y0; y < y1; ++y) std::fill_n(im->row(static_cast<int>(y)) + x0, n, c);
      return;
    }
    for (int64_t y = y0; y < y1; ++y) FillRow(im->row(static_cast<int>(y)) + x0, n, c);
  }
};

// Corners in either order become [lo, hi).
void Order(int64_t& a, int64_t& b) {
  if (a > b) std::swap(a, b);
}

inline bool SameRgb(color_t a, color_t b) { return ((a ^ b) & 0x00FFFFFF) == 0; }

}  // namespace

void bar(int left, int top, int right, int bottom, PIMAGE img) {
  Canvas cv(ResolveImage(img));
  if (!cv.Usable()) return;
  int64_t l = left, r = right, t = top, b = bottom;
  Order(l, r);
  Order(t, b);
  cv.Fill(l + cv.ox, t + cv.oy, r + cv.ox, b + cv.oy, cv.im->fillcolor);
}

void rectangle(int left, int top, int right, int bottom, PIMAGE img) {
  Canvas cv(ResolveImage(img));
  if (!cv.Usable()) return;
  int64_t l = left, r = right, t = top, b = bottom;
  Order(l, r);
  Order(t, b);
  if (l == r || t == b) return;
  l += cv.ox;
  r += cv.ox;
  t += cv.oy;
  b += cv.oy;
  color_t c = cv.im->color;
  cv.Fill(l, t, r, t + 1, c);          // top
  cv.Fill(l, b - 1, r, b, c);          // bottom
  cv.Fill(l, t, l + 1, b, c);          // left
  cv.Fill(r - 1, t, r, b, c);          // right
}

void line(int x1, int y1, int x2, int y2, PIMAGE img) {
  Canvas cv(ResolveImage(img));
  if (!cv.Usable()) return;
  const IMAGE& im = *cv.im;
  int64_t ax = x1 + cv.ox, ay = y1 + cv.oy;
  int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
  bool xMajor = std::llabs(dx) >= std::llabs(dy);
  // Walk the major axis; the minor coordinate of each step is computed
  // directly, so only the steps inside the clip need visiting.
  int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
  if (n == 0) return;
  int64_t majorStart = xMajor ? ax : ay;
  int64_t majorStep = (xMajor ? dx : dy) > 0 ? 1 : -1;
  int64_t minorStart = xMajor ? ay : ax;
  int64_t minorDelta = xMajor ? dy : dx;
  int64_t minorStep = minorDelta >= 0 ? 1 : -1;
  int64_t minorAbs = std::llabs(minorDelta);
  int64_t lo = xMajor ? cv.clip.x0 : cv.clip.y0;
  int64_t hi = xMajor ? cv.clip.x1 : cv.clip.y1;  // exclusive
  // Steps k in [0, n) whose major coordinate lies in [lo, hi).
  int64_t kFirst, kLast;
  if (majorStep > 0) {
    kFirst = std::max<int64_t>(0, lo - majorStart);
    kLast = std::min<int64_t>(n - 1, hi - 1 - majorStart);
  } else {
    kFirst = std::max<int64_t>(0, majorStart - (hi - 1));
    kLast = std::min<int64_t>(n - 1, majorStart - lo);
  }
  bool dashed = im.linestyle == CENTER_LINE;
  bool thick = im.thickness > 1;
  color_t c = im.color;
  if (kFirst > kLast) return;
  if (minorAbs == 0) {
    // Level and upright lines (the grid, rulers, outlines, shadows and the
    // legs of link connectors) are spans, or dashes of spans: the same
    // pixels as the walk below, filled at once.
    const auto span = [&](int64_t k0, int64_t k1) {  // steps k0 ..= k1
      const int64_t a = majorStart + k0 * majorStep, b = majorStart + k1 * majorStep;
      const int64_t from = std::min(a, b), to = std::max(a, b) + 1;
      if (xMajor) {
        cv.Fill(from, minorStart, to, minorStart + 1, c);
        if (thick) cv.Fill(from, minorStart + 1, to, minorStart + 2, c);
      } else {
        cv.Fill(minorStart, from, minorStart + 1, to, c);
        if (thick) cv.Fill(minorStart + 1, from, minorStart + 2, to, c);
      }
    };
    if (!dashed) {
      span(kFirst, kLast);
      return;
    }
    for (int64_t k = kFirst; k <= kLast;) {
      const int64_t phase = k % kDashPeriod;
      if (phase >= kDashOn) {
        k += kDashPeriod - phase;
        continue;
      }
      const int64_t end = std::min(kLast, k + (kDashOn - 1 - phase));
      span(k, end);
      k = end + 1;
    }
    return;
  }
  // 128-bit only where k and the minor extent (each up to 2^33) could
  // overflow the product; window-sized lines stay in 64 bits.
  const bool wide = n >= (int64_t{1} << 30) || minorAbs >= (int64_t{1} << 30);
  for (int64_t k = kFirst; k <= kLast; ++k) {
    if (dashed && k % kDashPeriod >= kDashOn) continue;
    int64_t major = majorStart + k * majorStep;
    const int64_t offset =
        wide ? static_cast<int64_t>((__int128{2} * k * minorAbs + n) / (__int128{2} * n))
             : (2 * k * minorAbs + n) / (2 * n);
    int64_t minor = minorStart + minorStep * offset;
    if (xMajor) {
      cv.Plot(major, minor, c);
      if (thick) cv.Plot(major, minor + 1, c);
    } else {
      cv.Plot(minor, major, c);
      if (thick) cv.Plot(minor + 1, major, c);
    }
  }
}

void circle(int x, int y, int radius, PIMAGE img) {
  Canvas cv(ResolveImage(img));
  if (!cv.Usable() || radius < 0 || radius > (1 << 24)) return;
  int64_t cx = x + cv.ox, cy = y + cv.oy;
  color_t c = cv.im->color;
  // Midpoint circle: one octant walked, mirrored eight ways.
  int64_t px = radius, py = 0, err = 1 - int64_t{radius};
  while (px >= py) {
    cv.Plot(cx + px, cy + py, c);
    cv.Plot(cx - px, cy + py, c);
    cv.Plot(cx + px, cy - py, c);
    cv.Plot(cx - px, cy - py, c);
    cv.Plot(cx + py, cy + px, c);
    cv.Plot(cx - py, cy + px, c);
    cv.Plot(cx + py, cy - px, c);
    cv.Plot(cx - py, cy - px, c);
    ++py;
    if (err < 0) {
      err += 2 * py + 1;
    } else {
      --px;
      err += 2 * (py - px) + 1;
    }
  }
}

void putpixel(int x, int y, color_t color, PIMAGE img) {
  Canvas cv(ResolveImage(img));
  if (!cv.Usable()) return;
  cv.Plot(x + cv.ox, y + cv.oy, color);
}

color_t getpixel(int x, int y, PCIMAGE img) {
  const IMAGE* im = ResolveImage(img);
  if (!im) return 0;
  int64_t ix = int64_t{x} + OriginX(*im), iy = int64_t{y} + OriginY(*im);
  if (ix < 0 || iy < 0 || ix >= im->width() || iy >= im->height()) return 0;
  return im->row(static_cast<int>(iy))[ix];
}

void floodfill(int x, int y, color_t border, PIMAGE img) {
  Canvas cv(ResolveImage(img));
  if (!cv.Usable()) return;
  int64_t sx = x + cv.ox, sy = y + cv.oy;
  const ClipRect& c = cv.clip;
  if (!c.Contains(sx, sy)) return;
  IMAGE& im = *cv.im;
  const int w = c.x1 - c.x0, h = c.y1 - c.y0;
  // Visited marks keep the fill finite whatever the fill colour is.
  std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
  auto open = [&](int px, int py) {
    return !seen[static_cast<size_t>(py - c.y0) * w + (px - c.x0)] &&
           !SameRgb(im.row(py)[px], border);
  };
  color_t fill = im.fillcolor;
  std::vector<std::pair<int, int>> stack;
  stack.emplace_back(static_cast<int>(sx), static_cast<int>(sy));
  while (!stack.empty()) {
    auto [px, py] = stack.back();
    stack.pop_back();
    if (!open(px, py)) continue;
    int l = px, r = px;
    while (l > c.x0 && open(l - 1, py)) --l;
    while (r + 1 < c.x1 && open(r + 1, py)) ++r;
    color_t* row = im.row(py);
    uint8_t* mark = &seen[static_cast<size_t>(py - c.y0) * w];
    for (int i = l; i <= r; ++i) {
      row[i] = fill;
      mark[i - c.x0] = 1;
    }
    // One seed per open run of the rows above and below.
    for (int ny : {py - 1, py + 1}) {
      if (ny < c.y0 || ny >= c.y1) continue;
      bool inRun = false;
      for (int i = l; i <= r; ++i) {
        bool o = open(i, ny);
        if (o && !inRun) stack.emplace_back(i, ny);
        inRun = o;
      }
    }
  }
}
