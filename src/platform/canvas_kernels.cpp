// Row kernels in three widths: 8 pixels at a time with AVX2 where the
// processor has it (chosen once at run time), 4 with SSE2 (every x86-64), and
// one pixel at a time for the rest of a row and for other processors. All
// three compute the same exact formula, so results never depend on the
// machine.
//
// Sections: one pixel at a time; SSE2, four pixels; AVX2, eight pixels (with
// the row copy and the stretch gather); the choice of kernels; the row
// functions the blits call.
#include "platform/canvas_kernels.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define CANVAS_AVX2 1
#define AVX2_FN __attribute__((target("avx2")))
#endif

namespace {

constexpr color_t kAlphaBits = 0xFF000000;
constexpr color_t kRgbBits = 0x00FFFFFF;

// ---------------------------------------------------------------------------
// One pixel at a time

void BlendConstScalar(color_t* dst, const color_t* src, int n, int alpha) {
  for (int i = 0; i < n; ++i) dst[i] = MixPixel(src[i], dst[i], static_cast<uint32_t>(alpha));
}

void BlendPerPixelScalar(color_t* dst, const color_t* src, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t a = src[i] >> 24;
    if (a == 255) {
      dst[i] = src[i];
    } else if (a != 0) {
      dst[i] = MixPixel(src[i], dst[i], a);
    }
  }
}

void BlendKeyedScalar(color_t* dst, const color_t* src, int n, color_t key, int alpha) {
  for (int i = 0; i < n; ++i) {
    if ((src[i] & kRgbBits) == key) continue;
    dst[i] = alpha >= 255 ? (src[i] | kAlphaBits) : MixPixel(src[i], dst[i], static_cast<uint32_t>(alpha));
  }
}

// ---------------------------------------------------------------------------
// SSE2: four pixels

#if defined(__SSE2__)

// Two pixels in 16-bit lanes: (s * w + d * (255 - w)) / 255, rounded exactly.
inline __m128i Mix16(__m128i s, __m128i d, __m128i w) {
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i k128 = _mm_set1_epi16(128);
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(s, w), _mm_mullo_epi16(d, _mm_sub_epi16(k255, w)));
  t = _mm_add_epi16(t, k128);
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Four pixels: source (its alpha already 255) over destination, with one
// 16-bit weight vector for the low two pixels and one for the high two.
inline __m128i Mix4(__m128i s, __m128i d, __m128i wlo, __m128i whi) {
  const __m128i zero = _mm_setzero_si128();
  __m128i lo = Mix16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), wlo);
  __m128i hi = Mix16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), whi);
  return _mm_packus_epi16(lo, hi);
}

inline __m128i Load4(const color_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store4(color_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

void BlendConstSse2(color_t* dst, const color_t* src, int n, int alpha) {
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>(alpha));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kAlphaBits));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_or_si128(Load4(src + i), opaque);
    Store4(dst + i, Mix4(s, Load4(dst + i), w, w));
  }
  BlendConstScalar(dst + i, src + i, n - i, alpha);
}

void BlendPerPixelSse2(color_t* dst, const color_t* src, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(kAlphaBits));
  const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i s = Load4(src + i);
    __m128i a = _mm_and_si128(s, alphaMask);
    // Whole groups of opaque or clear pixels are the common case of skin
    // images: copy or skip them without arithmetic.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphaMask)) == 0xFFFF) {
      Store4(dst + i, s);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
    __m128i slo = _mm_unpacklo_epi8(s, zero);
    __m128i shi = _mm_unpackhi_epi8(s, zero);
    // Each pixel's alpha spread over its four lanes.
    __m128i wlo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xFF), 0xFF);
    __m128i whi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xFF), 0xFF);
    __m128i d = Load4(dst + i);
    __m128i lo = Mix16(_mm_or_si128(slo, alphaLanes), _mm_unpacklo_epi8(d, zero), wlo);
    __m128i hi = Mix16(_mm_or_si128(shi, alphaLanes), _mm_unpackhi_epi8(d, zero), whi);
    Store4(dst + i, _mm_packus_epi16(lo, hi));
  }
  BlendPerPixelScalar(dst + i, src + i, n - i);
}

void BlendKeyedSse2(color_t* dst, const color_t* src, int n, color_t key, int alpha) {
  const __m128i rgbMask = _mm_set1_epi32(static_cast<int>(kRgbBits));
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(kAlphaBits));
  const __m128i keyv = _mm_set1_epi32(static_cast<int>(key));
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>(alpha));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i s = Load4(src + i);
    __m128i keyed = _mm_cmpeq_epi32(_mm_and_si128(s, rgbMask), keyv);
    if (_mm_movemask_epi8(keyed) == 0xFFFF) continue;
    s = _mm_or_si128(s, opaque);
    __m128i d = Load4(dst + i);
    if (alpha >= 255) {
      // Keep the keyed pixels of the destination, take the source elsewhere.
      Store4(dst + i, _mm_or_si128(_mm_and_si128(keyed, d), _mm_andnot_si128(keyed, s)));
      continue;
    }
    __m128i wlo = _mm_andnot_si128(_mm_unpacklo_epi32(keyed, keyed), w);
    __m128i whi = _mm_andnot_si128(_mm_unpackhi_epi32(keyed, keyed), w);
    Store4(dst + i, Mix4(s, d, wlo, whi));
  }
  BlendKeyedScalar(dst + i, src + i, n - i, key, alpha);
}

#endif  // __SSE2__

// ---------------------------------------------------------------------------
// AVX2: eight pixels. The 256-bit unpack, shuffle and pack instructions work
// within each 128-bit half, so the four-pixel scheme above carries over
// unchanged to two halves at once.

#if defined(CANVAS_AVX2)

AVX2_FN inline __m256i Mix16x(__m256i s, __m256i d, __m256i w) {
  const __m256i k255 = _mm256_set1_epi16(255);
  const __m256i k128 = _mm256_set1_epi16(128);
  __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(s, w), _mm256_mullo_epi16(d, _mm256_sub_epi16(k255, w)));
  t = _mm256_add_epi16(t, k128);
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

AVX2_FN inline __m256i Mix8(__m256i s, __m256i d, __m256i wlo, __m256i whi) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i lo = Mix16x(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), wlo);
  __m256i hi = Mix16x(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), whi);
  return _mm256_packus_epi16(lo, hi);
}

AVX2_FN inline __m256i Load8(const color_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
AVX2_FN inline void Store8(color_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

AVX2_FN void BlendConstAvx2(color_t* dst, const color_t* src, int n, int alpha) {
  const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(alpha));
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kAlphaBits));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i s = _mm256_or_si256(Load8(src + i), opaque);
    Store8(dst + i, Mix8(s, Load8(dst + i), w, w));
  }
  BlendConstSse2(dst + i, src + i, n - i, alpha);
}

AVX2_FN void BlendPerPixelAvx2(color_t* dst, const color_t* src, int n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaMask = _mm256_set1_epi32(static_cast<int>(kAlphaBits));
  const __m256i alphaLanes = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i s = Load8(src + i);
    __m256i a = _mm256_and_si256(s, alphaMask);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, alphaMask)) == -1) {
      Store8(dst + i, s);
      continue;
    }
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1) continue;
    __m256i slo = _mm256_unpacklo_epi8(s, zero);
    __m256i shi = _mm256_unpackhi_epi8(s, zero);
    __m256i wlo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(slo, 0xFF), 0xFF);
    __m256i whi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(shi, 0xFF), 0xFF);
    __m256i d = Load8(dst + i);
    __m256i lo = Mix16x(_mm256_or_si256(slo, alphaLanes), _mm256_unpacklo_epi8(d, zero), wlo);
    __m256i hi = Mix16x(_mm256_or_si256(shi, alphaLanes), _mm256_unpackhi_epi8(d, zero), whi);
    Store8(dst + i, _mm256_packus_epi16(lo, hi));
  }
  BlendPerPixelSse2(dst + i, src + i, n - i);
}

AVX2_FN void BlendKeyedAvx2(color_t* dst, const color_t* src, int n, color_t key, int alpha) {
  const __m256i rgbMask = _mm256_set1_epi32(static_cast<int>(kRgbBits));
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(kAlphaBits));
  const __m256i keyv = _mm256_set1_epi32(static_cast<int>(key));
  const __m256i w = _mm256_set1_epi16(static_cast<int16_t>(alpha));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i s = Load8(src + i);
    __m256i keyed = _mm256_cmpeq_epi32(_mm256_and_si256(s, rgbMask), keyv);
    if (_mm256_movemask_epi8(keyed) == -1) continue;
    s = _mm256_or_si256(s, opaque);
    __m256i d = Load8(dst + i);
    if (alpha >= 255) {
      Store8(dst + i, _mm256_blendv_epi8(s, d, keyed));
      continue;
    }
    __m256i wlo = _mm256_andnot_si256(_mm256_unpacklo_epi32(keyed, keyed), w);
    __m256i whi = _mm256_andnot_si256(_mm256_unpackhi_epi32(keyed, keyed), w);
    Store8(dst + i, Mix8(s, d, wlo, whi));
  }
  BlendKeyedSse2(dst + i, src + i, n - i, key, alpha);
}

// Rows of blits are short copies between distinct buffers; a plain vector
// loop beats the general memmove (which may take the string instruction for
// rows of a few kilobytes). The ends of a row are stored unaligned, the rest
// aligned on the destination (stores that straddle cache lines cost most);
// the end stores overlap the middle ones and write the same pixels again.
AVX2_FN void CopyAvx2(color_t* dst, const color_t* src, int n) {
  if (n < 8) {
    if (n >= 4) {
      const __m128i head = Load4(src), tail = Load4(src + n - 4);
      Store4(dst, head);
      Store4(dst + n - 4, tail);
      return;
    }
    for (int i = 0; i < n; ++i) dst[i] = src[i];
    return;
  }
  const __m256i head = Load8(src), tail = Load8(src + n - 8);
  Store8(dst, head);
  int i = static_cast<int>(((32 - (reinterpret_cast<uintptr_t>(dst) & 31)) & 31) / sizeof(color_t));
  for (; i + 32 <= n; i += 32) {
    __m256i a = Load8(src + i), b = Load8(src + i + 8), c = Load8(src + i + 16), d = Load8(src + i + 24);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 8), b);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 16), c);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 24), d);
  }
  for (; i + 8 <= n; i += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), Load8(src + i));
  Store8(dst + n - 8, tail);
}

// The same scheme as the copy, with one colour.
AVX2_FN void FillAvx2(color_t* dst, int n, color_t colour) {
  if (n < 8) {
    for (int i = 0; i < n; ++i) dst[i] = colour;
    return;
  }
  const __m256i v = _mm256_set1_epi32(static_cast<int>(colour));
  Store8(dst, v);
  int i = static_cast<int>(((32 - (reinterpret_cast<uintptr_t>(dst) & 31)) & 31) / sizeof(color_t));
  for (; i + 32 <= n; i += 32) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 8), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 16), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i + 24), v);
  }
  for (; i + 8 <= n; i += 8) _mm256_store_si256(reinterpret_cast<__m256i*>(dst + i), v);
  Store8(dst + n - 8, v);
}

AVX2_FN void GatherAvx2(color_t* dst, const color_t* src, const int* map, int n) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(map + i));
    Store8(dst + i, _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), index, 4));
  }
  for (; i < n; ++i) dst[i] = src[map[i]];
}

#endif  // CANVAS_AVX2

void CopyPlain(color_t* dst, const color_t* src, int n) {
  std::memcpy(dst, src, static_cast<size_t>(n) * sizeof(color_t));
}

void FillPlain(color_t* dst, int n, color_t colour) { std::fill_n(dst, n, colour); }

void GatherScalar(color_t* dst, const color_t* src, const int* map, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[map[i]];
}

// ---------------------------------------------------------------------------
// The widest kernels this processor runs, chosen once.

struct Kernels {
  void (*blendConst)(color_t*, const color_t*, int, int);
  void (*blendPerPixel)(color_t*, const color_t*, int);
  void (*blendKeyed)(color_t*, const color_t*, int, color_t, int);
  void (*gather)(color_t*, const color_t*, const int*, int);
  void (*copy)(color_t*, const color_t*, int);
  void (*fill)(color_t*, int, color_t);
};

Kernels Choose() {
#if defined(CANVAS_AVX2)
  if (__builtin_cpu_supports("avx2")) return {BlendConstAvx2, BlendPerPixelAvx2, BlendKeyedAvx2, GatherAvx2, CopyAvx2, FillAvx2};
#endif
#if defined(__SSE2__)
  return {BlendConstSse2, BlendPerPixelSse2, BlendKeyedSse2, GatherScalar, CopyPlain, FillPlain};
#else
  return {BlendConstScalar, BlendPerPixelScalar, BlendKeyedScalar, GatherScalar, CopyPlain, FillPlain};
#endif
}

const Kernels& Active() {
  static const Kernels kernels = Choose();
  return kernels;
}

}  // namespace

// ---------------------------------------------------------------------------
// The row functions the blits call

void CopyRow(color_t* dst, const color_t* src, int n) { Active().copy(dst, src, n); }

RowCopy CopyRowKernel() { return Active().copy; }

void FillRow(color_t* dst, int n, color_t colour) { Active().fill(dst, n, colour); }

void InvertRow(color_t* dst, const color_t* src, int n) {
  for (int i = 0; i < n; ++i) dst[i] = src[i] ^ kRgbBits;
}

void BlendRowConst(color_t* dst, const color_t* src, int n, int alpha) {
  if (alpha <= 0) return;
  if (alpha >= 255) {
    for (int i = 0; i < n; ++i) dst[i] = src[i] | kAlphaBits;
    return;
  }
  Active().blendConst(dst, src, n, alpha);
}

BlendConstRow BlendConstKernel() { return Active().blendConst; }
BlendPerPixelRow BlendPerPixelKernel() { return Active().blendPerPixel; }
BlendKeyedRow BlendKeyedKernel() { return Active().blendKeyed; }

void GatherRow(color_t* dst, const color_t* src, const int* map, int n) {
  Active().gather(dst, src, map, n);
}
