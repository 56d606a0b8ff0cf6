#include "platform/blit.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/canvas_kernels.h"
#include "platform/canvas_target.h"

namespace {

// A placed blit: the destination rectangle in destination image pixels and
// the source corner it starts from, both already clipped.
struct BlitSpan {
  int dx = 0, dy = 0, sx = 0, sy = 0, w = 0, h = 0;
};

// The prologue every unscaled blit shares: translate by the viewport origin,
// cut the source rectangle to the source image, cut the destination to the
// clip. False when nothing is left.
bool PlaceBlit(const IMAGE& dst, const IMAGE& src, int x, int y, int sx, int sy, int sw, int sh,
               BlitSpan* out) {
  int64_t X = int64_t{x} + OriginX(dst), Y = int64_t{y} + OriginY(dst);
  int64_t SX = sx, SY = sy, W = sw, H = sh;
  if (SX < 0) { X -= SX; W += SX; SX = 0; }
  if (SY < 0) { Y -= SY; H += SY; SY = 0; }
  W = std::min<int64_t>(W, src.width() - SX);
  H = std::min<int64_t>(H, src.height() - SY);
  ClipRect c = DrawClip(dst);
  if (X < c.x0) { int64_t d = c.x0 - X; X += d; SX += d; W -= d; }
  if (Y < c.y0) { int64_t d = c.y0 - Y; Y += d; SY += d; H -= d; }
  W = std::min<int64_t>(W, c.x1 - X);
  H = std::min<int64_t>(H, c.y1 - Y);
  if (W <= 0 || H <= 0) return false;
  *out = {static_cast<int>(X), static_cast<int>(Y), static_cast<int>(SX), static_cast<int>(SY),
          static_cast<int>(W), static_cast<int>(H)};
  return true;
}

// Runs a row kernel over a placed blit. A source that is the destination
// itself is read from a copy, so overlapping rectangles come out as if the
// source had been taken first.
template <typename RowFn>
void RunRows(IMAGE& dst, const IMAGE& src, const BlitSpan& b, RowFn rowFn) {
  if (&dst == &src) {
    std::vector<color_t> copy(static_cast<size_t>(b.w) * b.h);
    for (int r = 0; r < b.h; ++r) {
      CopyRow(copy.data() + static_cast<size_t>(r) * b.w, src.row(b.sy + r) + b.sx, b.w);
    }
    for (int r = 0; r < b.h; ++r) {
      rowFn(dst.row(b.dy + r) + b.dx, copy.data() + static_cast<size_t>(r) * b.w, b.w);
    }
    return;
  }
  for (int r = 0; r < b.h; ++r) rowFn(dst.row(b.dy + r) + b.dx, src.row(b.sy + r) + b.sx, b.w);
}

void OpaqueBlit(PIMAGE dstArg, int x, int y, int w, int h, PCIMAGE src, int sx, int sy,
                BlitOp op) {
  IMAGE* dst = ResolveImage(dstArg);
  BlitSpan b;
  if (!dst || !src || !PlaceBlit(*dst, *src, x, y, sx, sy, w, h, &b)) return;
  if (op == NOTSRCCOPY) {
    RunRows(*dst, *src, b, InvertRow);
  } else {
    RunRows(*dst, *src, b, CopyRowKernel());
  }
}

// The source column (or row) of each visible destination column of a
// stretched blit. The mapping rises with the column, so the columns that
// land inside the source form one run: *first is the first destination
// column of that run (in image pixels), and the map holds the run only.
std::vector<int> StretchMap(int64_t dstStart, int64_t dstLen, int lo, int hi, int64_t srcStart,
                            int64_t srcLen, int srcLimit, int* first) {
  int64_t from = std::max<int64_t>(dstStart, lo), to = std::min<int64_t>(dstStart + dstLen, hi);
  std::vector<int> map;
  *first = static_cast<int>(from);
  if (from >= to) return map;
  // Column i maps to srcStart + floor((2 (i - dstStart) + 1) * srcLen / (2 dstLen)):
  // one division for the first column (128-bit, both factors may approach
  // 2^32), then whole and remainder steps.
  const int64_t den = 2 * dstLen, inc = 2 * srcLen;
  const __int128 num = (__int128{2} * (from - dstStart) + 1) * srcLen;
  int64_t q = static_cast<int64_t>(num / den), rem = static_cast<int64_t>(num % den);
  const int64_t qStep = inc / den, rStep = inc % den;
  map.reserve(static_cast<size_t>(to - from));
  for (int64_t i = from; i < to; ++i) {
    const int64_t u = srcStart + q;
    q += qStep;
    rem += rStep;
    if (rem >= den) {
      rem -= den;
      ++q;
    }
    if (u < 0) {
      *first = static_cast<int>(i + 1);
      continue;
    }
    if (u >= srcLimit) break;
    map.push_back(static_cast<int>(u));
  }
  return map;
}

void StretchBlit(PIMAGE dstArg, int x, int y, int w, int h, PCIMAGE src, int sx, int sy, int sw,
                 int sh, BlitOp op) {
  IMAGE* dst = ResolveImage(dstArg);
  if (!dst || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  if (w == sw && h == sh) {
    OpaqueBlit(dst, x, y, w, h, src, sx, sy, op);
    return;
  }
  ClipRect c = DrawClip(*dst);
  int x0, y0;
  std::vector<int> cols = StretchMap(int64_t{x} + OriginX(*dst), w, c.x0, c.x1, sx, sw,
                                     src->width(), &x0);
  std::vector<int> rows = StretchMap(int64_t{y} + OriginY(*dst), h, c.y0, c.y1, sy, sh,
                                     src->height(), &y0);
  if (cols.empty() || rows.empty()) return;
  // A copy of the source when it is the destination (see RunRows).
  std::vector<color_t> copy;
  const color_t* srcPixels = src->pixels();
  if (dst == src) {
    copy.assign(src->pixels(), src->pixels() + static_cast<size_t>(src->width()) * src->height());
    srcPixels = copy.data();
  }
  const int n = static_cast<int>(cols.size());
  const int* map = cols.data();
  const color_t* prevOut = nullptr;
  for (size_t r = 0; r < rows.size(); ++r) {
    color_t* out = dst->row(y0 + static_cast<int>(r)) + x0;
    if (prevOut && rows[r] == rows[r - 1]) {
      // Enlarging repeats source rows: copy the row just made.
      CopyRow(out, prevOut, n);
    } else {
      const color_t* in = srcPixels + static_cast<size_t>(rows[r]) * src->width();
      GatherRow(out, in, map, n);
      if (op == NOTSRCCOPY) InvertRow(out, out, n);
    }
    prevOut = out;
  }
}

// Width or height 0 (or less) of a blend's source rectangle: to the edge.
int SpanOrEdge(int span, int start, int limit) { return span > 0 ? span : limit - start; }

}  // namespace

void putimage(int x, int y, PCIMAGE src, BlitOp op) {
  putimage(nullptr, x, y, src, op);
}

void putimage(PIMAGE dst, int x, int y, PCIMAGE src, BlitOp op) {
  if (src) OpaqueBlit(dst, x, y, src->width(), src->height(), src, 0, 0, op);
}

void putimage(int x, int y, int w, int h, PCIMAGE src, int sx, int sy, BlitOp op) {
  OpaqueBlit(nullptr, x, y, w, h, src, sx, sy, op);
}

void putimage(PIMAGE dst, int x, int y, int w, int h, PCIMAGE src, int sx, int sy, BlitOp op) {
  OpaqueBlit(dst, x, y, w, h, src, sx, sy, op);
}

void putimage(int x, int y, int w, int h, PCIMAGE src, int sx, int sy, int sw, int sh,
              BlitOp op) {
  StretchBlit(nullptr, x, y, w, h, src, sx, sy, sw, sh, op);
}

void putimage(PIMAGE dst, int x, int y, int w, int h, PCIMAGE src, int sx, int sy, int sw,
              int sh, BlitOp op) {
  StretchBlit(dst, x, y, w, h, src, sx, sy, sw, sh, op);
}

namespace {

// The prologue every blend shares: resolve the target, take the source
// rectangle to the edge where its size is 0, place and clip, then blend the
// rows with `row`.
template <typename Row>
void BlendBlit(PIMAGE dstArg, PCIMAGE src, int x, int y, int sx, int sy, int sw, int sh,
               Row row) {
  IMAGE* dst = ResolveImage(dstArg);
  BlitSpan b;
  if (!dst || !src) return;
  sw = SpanOrEdge(sw, sx, src->width());
  sh = SpanOrEdge(sh, sy, src->height());
  if (!PlaceBlit(*dst, *src, x, y, sx, sy, sw, sh, &b)) return;
  RunRows(*dst, *src, b, row);
}

}  // namespace

// The blends take their row kernel once per call, not once per row.

void putimage_withalpha(PIMAGE dstArg, PCIMAGE src, int x, int y, int sx, int sy, int sw,
                        int sh) {
  BlendBlit(dstArg, src, x, y, sx, sy, sw, sh, BlendPerPixelKernel());
}

void putimage_alphablend(PIMAGE dstArg, PCIMAGE src, int x, int y, int alpha, int sx, int sy,
                         int sw, int sh) {
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == 0) return;
  if (alpha == 255) {
    BlendBlit(dstArg, src, x, y, sx, sy, sw, sh, [](color_t* d, const color_t* s, int n) {
      BlendRowConst(d, s, n, 255);
    });
    return;
  }
  const BlendConstRow blend = BlendConstKernel();
  BlendBlit(dstArg, src, x, y, sx, sy, sw, sh, [blend, alpha](color_t* d, const color_t* s, int n) {
    blend(d, s, n, alpha);
  });
}

void putimage_alphatransparent(PIMAGE dstArg, PCIMAGE src, int x, int y, color_t key, int alpha,
                               int sx, int sy, int sw, int sh) {
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == 0) return;
  const BlendKeyedRow blend = BlendKeyedKernel();
  key &= 0x00FFFFFF;
  BlendBlit(dstArg, src, x, y, sx, sy, sw, sh, [blend, key, alpha](color_t* d, const color_t* s, int n) {
    blend(d, s, n, key, alpha);
  });
}
