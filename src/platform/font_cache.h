// Resolved fonts and their glyph caches. One FontInstance per distinct
// (face, height, width, bold); it lives until the process ends, so images may
// keep pointers to it. Everything here runs under TextLock(): FreeType and
// fontconfig are not safe to call from two threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/image.h"

struct FT_FaceRec_;

std::mutex& TextLock();

// A rendered glyph: coverage 0..255 in rows of `width` bytes; left and top
// place it from the pen position on the baseline (top is upwards).
struct Glyph {
  int advance = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;
};

struct FontInstance {
  int ascent = 0;      // baseline below the top of the cell
  int cellHeight = 0;  // textheight
  int forcedWidth = 0; // 0: the faces' own advances
  bool synthesizeBold = false;
  bool fallbackSynthesizeBold = false;
  FT_FaceRec_* face = nullptr;
  FT_FaceRec_* fallback = nullptr;  // null when the face is the fallback
  std::unordered_map<uint32_t, Glyph> glyphs;

  // The glyph of one GBK character: a byte below 0x80 or lead << 8 | trail.
  const Glyph& GlyphFor(uint32_t gbkCode);
};

// The instance for a FontSpec; never null (a face that cannot be had falls
// back to the fallback family, and failing that draws nothing).
FontInstance* GetFontInstance(const FontSpec& spec);
