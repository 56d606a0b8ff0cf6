#include "platform/blur.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/canvas_target.h"

namespace {

// A row of n pixels as bytes, padded with a copy of its first pixel before
// and of its last after, so that left and right neighbours need no tests.
void PadRow(const color_t* row, int n, uint8_t* out) {
  std::memcpy(out, row, 4);
  std::memcpy(out + 4, row, static_cast<size_t>(n) * 4);
  std::memcpy(out + 4 + static_cast<size_t>(n) * 4, row + n - 1, 4);
}

// The per-row arithmetic, byte by byte (each channel alike; the alpha bytes
// are computed too and put back afterwards). The rows are padded by one pixel
// on each side. Built twice, for AVX2 and for plain x86-64, and picked at run
// time: the 32-bit products vectorise well only with AVX2. (Not under
// ThreadSanitizer, whose runtime is not up yet when the loader picks.
// There the kernels go unwatched instead: they touch only the blur's own
// row buffers, which no other thread sees, and watched byte by byte they
// made every new main window wait half a minute for its backdrop. The image
// itself is read and written a whole row at a time, still watched.)
#if defined(__SANITIZE_THREAD__)
#define BLUR_CLONES __attribute__((no_sanitize("thread")))
#elif defined(__x86_64__)
#define BLUR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BLUR_CLONES
#endif

BLUR_CLONES void BlurRowEight(const uint8_t* up, const uint8_t* mid, const uint8_t* dn,
                              uint16_t* colSum, uint8_t* out, size_t bytes, int32_t k,
                              int32_t centre, int32_t alpha) {
  for (size_t j = 0; j < bytes + 8; ++j) colSum[j] = static_cast<uint16_t>(up[j] + mid[j] + dn[j]);
  for (size_t j = 0; j < bytes; ++j) {
    int32_t box = colSum[j] + colSum[j + 4] + colSum[j + 8];  // the 3 x 3 block, centre included
    int32_t c = mid[j + 4];
    int32_t v = (k * (box - c) + centre * c + 512) >> 10;
    out[j] = static_cast<uint8_t>((v * alpha + 128) >> 8);
  }
}

BLUR_CLONES void BlurRowFour(const uint8_t* up, const uint8_t* mid, const uint8_t* dn,
                             uint8_t* out, size_t bytes, int32_t k, int32_t centre, int32_t alpha) {
  for (size_t j = 0; j < bytes; ++j) {
    int32_t sum = up[j + 4] + dn[j + 4] + mid[j] + mid[j + 8];
    int32_t c = mid[j + 4];
    int32_t v = (k * sum + centre * c + 256) >> 9;
    out[j] = static_cast<uint8_t>((v * alpha + 128) >> 8);
  }
}

// Each blurred pixel keeps the alpha byte of its original (`mid`, padded),
// so that the row goes into the image whole, as one copy.
BLUR_CLONES void KeepAlpha(uint8_t* out, const uint8_t* mid, int n) {
  constexpr size_t kAlpha = std::endian::native == std::endian::little ? 3 : 0;
  for (size_t i = 0; i < static_cast<size_t>(n) * 4; i += 4) out[i + kAlpha] = mid[i + 4 + kAlpha];
}

}  // namespace

void imagefilter_blurring(PIMAGE img, int intensity, int alpha, int x, int y, int w, int h) {
  IMAGE* im = ResolveImage(img);
  if (!im) return;
  intensity = std::clamp(intensity, 0, 255);
  alpha = std::clamp(alpha, 0, 256);
  int64_t x0 = std::max(x, 0), y0 = std::max(y, 0);
  int64_t x1 = w > 0 ? int64_t{x} + w : im->width();
  int64_t y1 = h > 0 ? int64_t{y} + h : im->height();
  x1 = std::min<int64_t>(x1, im->width());
  y1 = std::min<int64_t>(y1, im->height());
  if (x0 >= x1 || y0 >= y1) return;
  const int n = static_cast<int>(x1 - x0);
  const size_t bytes = static_cast<size_t>(n) * 4;
  const bool eight = intensity >= 128;
  const int32_t k = eight ? intensity - 128 : intensity;
  const int32_t centre = eight ? 1024 - 8 * k : 512 - 4 * k;

  // Original rows: the one above (already overwritten in the image) and the
  // current one, padded; the row below is still untouched in the image.
  std::vector<uint8_t> above(bytes + 8), cur(bytes + 8), below(bytes + 8);
  std::vector<uint16_t> colSum(bytes + 8);
  std::vector<uint8_t> out(bytes);
  PadRow(im->row(static_cast<int>(y0)) + x0, n, cur.data());
  above = cur;  // the top row's upper neighbour is itself
  for (int64_t yy = y0; yy < y1; ++yy) {
    if (yy + 1 < y1) {
      PadRow(im->row(static_cast<int>(yy + 1)) + x0, n, below.data());
    } else {
      below = cur;  // the bottom row's lower neighbour is itself
    }
    if (eight) {
      BlurRowEight(above.data(), cur.data(), below.data(), colSum.data(), out.data(), bytes, k,
                   centre, alpha);
    } else {
      BlurRowFour(above.data(), cur.data(), below.data(), out.data(), bytes, k, centre, alpha);
    }
    KeepAlpha(out.data(), cur.data(), n);
    std::memcpy(im->row(static_cast<int>(yy)) + x0, out.data(), bytes);
    std::swap(above, cur);
    std::swap(cur, below);
  }
}
