/*
 * Turns icon names into rendered glyphs. ParseIconStylesheet scans the stylesheet text for
 * ".mdi-NAME:before" rules and reads the hex escape after "content:" into a map from name to code
 * point. Load fills that map and then starts FreeType and opens the face. Draw looks the name up,
 * renders the glyph at the asked size as a grey coverage bitmap, and blends it onto the target
 * image as the alpha of one colour. Draw returns false until Load has opened the face, because
 * face_ stays null until then.
 */
#include "res/generator/icon_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "platform/blit.h"
#include "platform/files.h"

std::map<std::string, uint32_t> ParseIconStylesheet(const std::string& css) {
  std::map<std::string, uint32_t> codes;
  const std::string marker = ".mdi-";
  // Each search restarts one character past the last match. A rule that is skipped with continue
  // therefore does not stop the scan of later rules.
  for (size_t at = css.find(marker); at != std::string::npos; at = css.find(marker, at + 1)) {
    size_t nameStart = at + marker.size();
    size_t colon = css.find(':', nameStart);
    if (colon == std::string::npos) break;
    std::string name = css.substr(nameStart, colon - nameStart);
    // The eight characters after the name must be ":before " or ":before{". Any other
    // pseudo-element or selector form skips the rule.
    if (css.compare(colon, 8, ":before ") != 0 && css.compare(colon, 8, ":before{") != 0) continue;
    size_t close = css.find('}', colon);
    size_t content = css.find("content:", colon);
    // "content:" and the backslash must both come before this rule's closing brace. Otherwise the
    // code would belong to a later rule.
    if (content == std::string::npos || content > close) continue;
    size_t slash = css.find('\\', content);
    if (slash == std::string::npos || slash > close) continue;
    uint32_t code = 0;
    size_t i = slash + 1;
    int digits = 0;
    // For ".mdi-plus:before{content:\"\F0415\"}" the digits F,0,4,1,5 give 0xF0415. The loop stops
    // at the quote, or after six digits at most.
    for (; i < css.size() && digits < 6; ++i, ++digits) {
      char c = css[i];
      int v = c >= '0' && c <= '9' ? c - '0'
              : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : -1;
      if (v < 0) break;
      code = code * 16 + static_cast<uint32_t>(v);
    }
    // A zero code or an escape with no digits is dropped, so CodeOf can use 0 for "unknown". If a
    // name repeats, emplace keeps its first code.
    if (digits > 0 && code != 0) codes.emplace(std::move(name), code);
  }
  return codes;
}

IconFont::IconFont() = default;

// The face is released before the library, because FT_Done_FreeType also destroys the faces it
// owns.
IconFont::~IconFont() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
  if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

bool IconFont::Load(const std::string& cssPath, const std::string& fontPath, std::string* error) {
  std::string css;
  if (!ReadWholeFile(cssPath, &css)) {
    *error = "cannot read the icon stylesheet " + cssPath;
    return false;
  }
  // codes_ is replaced here even when a later step fails.
  codes_ = ParseIconStylesheet(css);
  if (codes_.empty()) {
    *error = "no glyph names in " + cssPath;
    return false;
  }
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    *error = "FreeType does not start";
    return false;
  }
  // library_ is stored before the face is opened, so the destructor still releases the library
  // when FT_New_Face fails.
  library_ = library;
  FT_Face face = nullptr;
  if (FT_New_Face(library, fontPath.c_str(), 0, &face) != 0) {
    *error = "cannot open the icon font " + fontPath;
    return false;
  }
  face_ = face;
  return true;
}

uint32_t IconFont::CodeOf(const std::string& name) const {
  auto it = codes_.find(name);
  return it == codes_.end() ? 0 : it->second;
}

bool IconFont::Draw(PIMAGE img, const std::string& name, int cx, int cy, int size, color_t colour,
                    bool hard) const {
  uint32_t code = CodeOf(name);
  auto face = static_cast<FT_Face>(face_);
  if (code == 0 || !face || size <= 0) return false;
  // The font's glyphs fill their em square; size the em to the box asked for.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return false;
  // A code the stylesheet names but the font lacks would render the empty
  // fallback glyph without complaint.
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return false;
  const FT_Bitmap& bm = face->glyph->bitmap;
  // An empty bitmap, such as a blank glyph, counts as drawn.
  if (bm.width == 0 || bm.rows == 0) return true;
  // One coverage byte per pixel is read below; a bitmap-only font could
  // hand over packed bits or colour pixels.
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
  const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  IMAGE glyph(w, h);
  for (int y = 0; y < h; ++y) {
    // pitch is the byte length of a row and can exceed the width. Stepping by pitch, not by w,
    // skips the padding at the end of each row.
    const uint8_t* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    color_t* row = glyph.row(y);
    for (int x = 0; x < w; ++x) {
      uint32_t cov = src[x];
      // With hard set, a coverage of 127 becomes 0 and 128 becomes 255.
      if (hard) cov = cov >= 128 ? 255 : 0;
      row[x] = (colour & 0x00FFFFFF) | (cov << 24);
    }
  }
  // The ink is centred: the font's glyphs sit in their em box unevenly.
  putimage_withalpha(img, &glyph, cx - w / 2, cy - h / 2);
  return true;
}
