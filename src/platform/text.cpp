/*
 * Draws and measures GBK text on an image with that image's cached font instance. Each function
 * resolves the image, cuts the text at its first NUL, and holds TextLock while it uses the font.
 * ForEachCode turns the bytes into glyph keys, which width, drawing and ink bounds all use.
 */
#include "platform/text.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "platform/canvas_kernels.h"
#include "platform/canvas_target.h"
#include "platform/font_cache.h"
#include "platform/gbk.h"

namespace {

FontInstance* Font(IMAGE& im) {
  // The instance is fetched lazily and kept on the image; setfont clears it, so the next text call
  // fetches one for the new spec.
  if (!im.fontInstance) im.fontInstance = GetFontInstance(im.font);
  return im.fontInstance;
}

std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Calls fn(code) for each character: a single byte, or lead << 8 | trail for
// a two-byte character (the glyph cache's key). A lead byte at the very end
// stands alone.
template <typename Fn>
void ForEachCode(std::string_view text, Fn fn) {
  for (size_t i = 0; i < text.size();) {
    const size_t n = GbkCharLength(text, i);
    uint32_t code = static_cast<uint8_t>(text[i]);
    // The bytes C4 E3, read as one character, give the key 0xC4E3.
    if (n == 2) code = (code << 8) | static_cast<uint8_t>(text[i + 1]);
    fn(code);
    i += n;
  }
}

int Width(FontInstance& font, std::string_view text) {
  int64_t w = 0;
  ForEachCode(text, [&](uint32_t code) { w += font.GlyphFor(code).advance; });
  // Advances add up in 64 bits and are capped at INT32_MAX, so a long string cannot overflow the
  // int result.
  return static_cast<int>(std::min<int64_t>(w, INT32_MAX));
}

void DrawGlyph(IMAGE& im, const ClipRect& clip, const Glyph& g, int64_t gx, int64_t gy,
               color_t color) {
  const uint32_t colorAlpha = color >> 24;
  // The glyph box is cut to the clip, so only visible coverage rows and columns are read.
  const int64_t x0 = std::max<int64_t>(gx, clip.x0), x1 = std::min<int64_t>(gx + g.width, clip.x1);
  const int64_t y0 = std::max<int64_t>(gy, clip.y0), y1 = std::min<int64_t>(gy + g.height, clip.y1);
  for (int64_t y = y0; y < y1; ++y) {
    const uint8_t* cov = &g.coverage[static_cast<size_t>(y - gy) * g.width];
    color_t* row = im.row(static_cast<int>(y));
    for (int64_t x = x0; x < x1; ++x) {
      uint32_t c = cov[x - gx];
      if (c == 0) continue;
      // Coverage is scaled by the color's alpha: coverage 255 with alpha 128 gives Div255(32640) =
      // 128, a half blend. A full weight writes the color with its alpha forced opaque.
      uint32_t w = colorAlpha == 255 ? c : Div255(c * colorAlpha);
      row[x] = w == 255 ? (color | 0xFF000000) : MixPixel(color, row[x], w);
    }
  }
}

}  // namespace

void setfont(int height, int width, const char* face, PIMAGE img) {
  setfont(height, width, face, FontStyle{}, img);
}

void setfont(int height, int width, const char* face, FontStyle style, PIMAGE img) {
  IMAGE* im = ResolveImage(img);
  if (!im) return;
  im->font = FontSpec{height, width, face ? face : "", style.bold};
  im->fontInstance = nullptr;
}

void outtextxy(int x, int y, std::string_view text, PIMAGE img) {
  IMAGE* im = ResolveImage(img);
  if (!im) return;
  text = UpToNul(text);
  ClipRect clip = DrawClip(*im);
  if (clip.Empty()) return;
  std::lock_guard<std::mutex> lock(TextLock());
  FontInstance& font = *Font(*im);
  // Positions are shifted by the image origin and kept in 64 bits, so clamping them to the clip
  // cannot overflow.
  const int64_t left = int64_t{x} + OriginX(*im), top = int64_t{y} + OriginY(*im);
  // An opaque background fills the cell box, text width by cell height, cut to the clip, before
  // any glyph is drawn.
  if (im->bkmode == OPAQUE) {
    ClipRect box{0, 0, 0, 0};
    int64_t right = left + Width(font, text), bottom = top + font.cellHeight;
    box.x0 = static_cast<int>(std::clamp<int64_t>(left, clip.x0, clip.x1));
    box.x1 = static_cast<int>(std::clamp<int64_t>(right, clip.x0, clip.x1));
    box.y0 = static_cast<int>(std::clamp<int64_t>(top, clip.y0, clip.y1));
    box.y1 = static_cast<int>(std::clamp<int64_t>(bottom, clip.y0, clip.y1));
    for (int r = box.y0; r < box.y1 && box.x0 < box.x1; ++r) FillRow(im->row(r) + box.x0, box.x1 - box.x0, im->bkcolor);
  }
  const int64_t baseline = top + font.ascent;
  int64_t pen = left;
  const color_t color = im->color;
  ForEachCode(text, [&](uint32_t code) {
    const Glyph& g = font.GlyphFor(code);
    // Glyphs without coverage, and glyphs that start at or past the clip's right edge, are not
    // drawn, but they still advance the pen.
    if (!g.coverage.empty() && pen < clip.x1) {
      DrawGlyph(*im, clip, g, pen + g.left, baseline - g.top, color);
    }
    pen += g.advance;
  });
}

int textwidth(std::string_view text, PIMAGE img) {
  IMAGE* im = ResolveImage(img);
  if (!im) return 0;
  std::lock_guard<std::mutex> lock(TextLock());
  return Width(*Font(*im), UpToNul(text));
}

TextBox textinkbox(int x, int y, std::string_view text, PIMAGE img) {
  IMAGE* im = ResolveImage(img);
  if (!im) return {};
  text = UpToNul(text);
  std::lock_guard<std::mutex> lock(TextLock());
  FontInstance& font = *Font(*im);
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  const auto add = [&](int64_t l, int64_t t, int64_t r, int64_t b) {
    if (l >= r || t >= b) return;
    x0 = std::min(x0, l);
    y0 = std::min(y0, t);
    x1 = std::max(x1, r);
    y1 = std::max(y1, b);
  };
  // Unlike outtextxy, the box takes x and y as given, without the image origin or the clip.
  if (im->bkmode == OPAQUE) add(x, y, int64_t{x} + Width(font, text), int64_t{y} + font.cellHeight);
  const int64_t baseline = int64_t{y} + font.ascent;
  int64_t pen = x;
  ForEachCode(text, [&](uint32_t code) {
    const Glyph& g = font.GlyphFor(code);
    if (!g.coverage.empty()) {
      const int64_t gx = pen + g.left, gy = baseline - g.top;
      add(gx, gy, gx + g.width, gy + g.height);
    }
    pen += g.advance;
  });
  // When no box was added, x0 stays INT64_MAX, so text without ink on a transparent background
  // gives an empty TextBox.
  if (x0 >= x1) return {};
  const auto cut = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {cut(x0), cut(y0), cut(x1), cut(y1)};
}

int textheight(std::string_view text, PIMAGE img) {
  IMAGE* im = ResolveImage(img);
  if (!im) return 0;
  std::lock_guard<std::mutex> lock(TextLock());
  // The font's cell height, whatever the text holds.
  return Font(*im)->cellHeight;
}
