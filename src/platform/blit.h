// Copies of one image onto another: opaque (plain, inverted, stretched),
// per-pixel alpha, constant alpha, and colour key + constant alpha.
//
// Positions are relative to the destination's viewport origin and clipped to
// its viewport; parts of a source rectangle outside the source image, and
// destination positions left of or above the image, are simply cut off.
// A null destination is the current target.
//
// Blending (every blend below): the source colour counts as opaque and is
// weighed by w in 0..255: out = round((S * w + D * (255 - w)) / 255) for each
// channel, with the source's alpha taken as 255. So w = 0 leaves the
// destination exactly, w = 255 writes the source colour with alpha 255, and
// w = 128 gives (S * 128 + D * 127) / 255 rounded.
#pragma once

#include "platform/image.h"

// Raster operation of the opaque copies: SRCCOPY copies every pixel as it is
// (alpha included); NOTSRCCOPY inverts R, G and B and keeps the alpha.
enum BlitOp : int32_t { SRCCOPY = 0, NOTSRCCOPY = 1 };

// The whole source at (x, y).
void putimage(int x, int y, PCIMAGE src, BlitOp op = SRCCOPY);
void putimage(PIMAGE dst, int x, int y, PCIMAGE src, BlitOp op = SRCCOPY);

// The w x h rectangle of the source at (sx, sy), drawn at (x, y).
void putimage(int x, int y, int w, int h, PCIMAGE src, int sx, int sy, BlitOp op = SRCCOPY);
void putimage(PIMAGE dst, int x, int y, int w, int h, PCIMAGE src, int sx, int sy,
              BlitOp op = SRCCOPY);

// Stretched: the source rectangle (sx, sy, sw, sh) scaled to the destination
// rectangle (x, y, w, h), nearest pixel: destination column i takes source
// column sx + floor((2i + 1) * sw / 2w), rows alike.
void putimage(int x, int y, int w, int h, PCIMAGE src, int sx, int sy, int sw, int sh,
              BlitOp op = SRCCOPY);
void putimage(PIMAGE dst, int x, int y, int w, int h, PCIMAGE src, int sx, int sy, int sw,
              int sh, BlitOp op = SRCCOPY);

// In the three blends below the source rectangle is (sx, sy, sw, sh); a width
// or height of 0 reaches the source's right or bottom edge.

// w = each source pixel's own alpha.
void putimage_withalpha(PIMAGE dst, PCIMAGE src, int x, int y, int sx = 0, int sy = 0,
                        int sw = 0, int sh = 0);

// w = alpha (cut to 0..255) for every pixel; the source's own alpha is not
// looked at, so its clear pixels blend in as their colour (mostly black).
void putimage_alphablend(PIMAGE dst, PCIMAGE src, int x, int y, int alpha, int sx = 0,
                         int sy = 0, int sw = 0, int sh = 0);

// Source pixels whose RGB equals the key's RGB are skipped (the alphas of
// both are ignored); every other pixel blends with w = alpha.
void putimage_alphatransparent(PIMAGE dst, PCIMAGE src, int x, int y, color_t key, int alpha,
                               int sx = 0, int sy = 0, int sw = 0, int sh = 0);
