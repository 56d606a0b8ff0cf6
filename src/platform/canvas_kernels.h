// Row kernels of the blits: each walks n pixels of one source row onto one
// destination row. The blending case is chosen once per call, never per pixel.
//
// Blending treats the source colour as opaque and weighs it by w:
//   out = round((S * w + D * (255 - w)) / 255) for each of A, R, G, B,
// with the source's alpha taken as 255, so a destination's alpha only grows
// ("over" for the alpha channel). w = 0 leaves D exactly, w = 255 gives the
// source colour with alpha 255.
#pragma once

#include <cstdint>

#include "platform/image.h"

// Exact rounded x / 255 for x in [0, 255 * 255].
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// One pixel blended with weight w (0..255): the formula above, two channels
// per multiply (blue and red in one word, green and alpha in another; each
// product stays below 2^16, so the channels never carry into each other).
inline color_t MixPixel(color_t s, color_t d, uint32_t w) {
  const uint32_t iw = 255 - w;
  s |= 0xFF000000;
  uint32_t rb = (s & 0x00FF00FF) * w + (d & 0x00FF00FF) * iw + 0x00800080;
  uint32_t ag = ((s >> 8) & 0x00FF00FF) * w + ((d >> 8) & 0x00FF00FF) * iw + 0x00800080;
  rb = ((rb + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  ag = ((ag + ((ag >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
  return rb | (ag << 8);
}

void CopyRow(color_t* dst, const color_t* src, int n);
// The function CopyRow runs, for loops over many rows.
using RowCopy = void (*)(color_t* dst, const color_t* src, int n);
RowCopy CopyRowKernel();
// n pixels := colour.
void FillRow(color_t* dst, int n, color_t colour);
// RGB inverted, alpha copied.
void InvertRow(color_t* dst, const color_t* src, int n);
// Constant weight alpha (0..255).
void BlendRowConst(color_t* dst, const color_t* src, int n, int alpha);
// Row blends, taken once for loops over many rows: the constant weight
// alpha for weights 1 .. 254; weight = each source pixel's own alpha;
// pixels whose RGB equals the key's (an RGB value) skipped and the rest
// weighed by alpha 1 .. 255.
using BlendConstRow = void (*)(color_t* dst, const color_t* src, int n, int alpha);
using BlendPerPixelRow = void (*)(color_t* dst, const color_t* src, int n);
using BlendKeyedRow = void (*)(color_t* dst, const color_t* src, int n, color_t key, int alpha);
BlendConstRow BlendConstKernel();
BlendPerPixelRow BlendPerPixelKernel();
BlendKeyedRow BlendKeyedKernel();
// dst[i] = src[map[i]]: one row of a stretched copy (map indices are valid).
void GatherRow(color_t* dst, const color_t* src, const int* map, int n);
