// Glyphs of the icon font (Debian's fonts-materialdesignicons-webfont),
// found by the names its stylesheet gives them. The text layer speaks GBK
// and cannot reach the font's private-use code points, so glyphs are
// rasterised here and laid onto images with the canvas's alpha blit.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/image.h"

class IconFont {
 public:
  IconFont();
  ~IconFont();
  IconFont(const IconFont&) = delete;
  IconFont& operator=(const IconFont&) = delete;

  // Reads the glyph names from the stylesheet and opens the font file.
  // False, with `error` set, when either is unusable.
  bool Load(const std::string& cssPath, const std::string& fontPath, std::string* error);

  // The code point of a glyph name ("plus", "window-close"), 0 when unknown.
  uint32_t CodeOf(const std::string& name) const;

  // Draws the glyph centred on (cx, cy), `size` pixels high. With `hard`
  // set, edge pixels are either the colour or left alone (for images whose
  // transparent colour is black and that sit on both skins); otherwise the
  // edges are smoothed into what lies below. False for an unknown name or
  // one the font has no glyph for.
  bool Draw(PIMAGE img, const std::string& name, int cx, int cy, int size, color_t colour,
            bool hard = false) const;

 private:
  std::map<std::string, uint32_t> codes_;
  void* library_ = nullptr;  // FT_Library
  void* face_ = nullptr;     // FT_Face
};

// Parses ".mdi-NAME:before { content: "\F0xx"; }" rules of the stylesheet.
std::map<std::string, uint32_t> ParseIconStylesheet(const std::string& css);
