#include "platform/font_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>

#include "platform/font_faces.h"
#include "platform/gbk.h"
#include "platform/unique_fd.h"

namespace {

// Heights and widths beyond these would only make huge glyph bitmaps.
constexpr int kMaxFontPixels = 2048;
constexpr double kDefaultEm = 16.0;

FT_Library g_library = nullptr;
// Font files stay in memory for the faces made from them; read with
// close-on-exec like every other file of the program.
std::map<std::string, std::vector<uint8_t>> g_fontFiles;
std::map<std::tuple<std::string, int, int, bool>, std::unique_ptr<FontInstance>> g_instances;

bool ReadFontFile(const std::string& path, std::vector<uint8_t>* out) {
  // fontconfig names files in UTF-8 already: no system-path conversion.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || st.st_size <= 0 || st.st_size >= (int64_t{1} << 30))
    return false;
  out->resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < out->size()) {
    ssize_t n = ::read(fd.get(), out->data() + done, out->size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

FT_Face OpenFace(const FontFaceFile& file) {
  if (!g_library && FT_Init_FreeType(&g_library) != 0) {
    g_library = nullptr;
    return nullptr;
  }
  auto it = g_fontFiles.find(file.path);
  if (it == g_fontFiles.end()) {
    std::vector<uint8_t> bytes;
    if (!ReadFontFile(file.path, &bytes)) return nullptr;
    it = g_fontFiles.emplace(file.path, std::move(bytes)).first;
  }
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(g_library, it->second.data(), static_cast<FT_Long>(it->second.size()),
                         file.index, &face) != 0) {
    return nullptr;
  }
  return face;
}

// Ascent and descent in font units as the system's text metrics count them
// (the OS/2 "win" values, which include the accents), with the face's own
// values when a font lacks them.
void FaceExtent(FT_Face face, int* ascent, int* descent) {
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    *ascent = os2->usWinAscent;
    *descent = os2->usWinDescent;
  } else {
    *ascent = face->ascender;
    *descent = -face->descender;
  }
  if (*ascent + *descent <= 0) {
    *ascent = face->units_per_EM;
    *descent = 0;
  }
}

// Bold asked of a face that has no bold design of its own. The face's style
// decides: fontconfig's weight of some CJK fonts claims bold for a regular
// design.
bool NeedsSynthesizedBold(FT_Face face, bool bold) {
  return bold && face && !(face->style_flags & FT_STYLE_FLAG_BOLD);
}

// The character a GBK code stands for; 0 for control characters, which draw
// nothing.
char32_t CodePoint(uint32_t code) {
  if (code < 0x20 || code == 0x7F) return 0;
  if (code < 0x80) return code;
  char bytes[2];
  size_t n = 0;
  if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8);
  bytes[n++] = static_cast<char>(code & 0xFF);
  std::string utf8 = GbkToUtf8(std::string_view(bytes, n));
  if (utf8.empty()) return 0;
  auto b = [&](size_t i) { return static_cast<uint8_t>(i < utf8.size() ? utf8[i] : 0); };
  uint8_t b0 = b(0);
  if (b0 < 0x80) return b0;
  if ((b0 & 0xE0) == 0xC0) return ((b0 & 0x1F) << 6) | (b(1) & 0x3F);
  if ((b0 & 0xF0) == 0xE0) return ((b0 & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return ((b0 & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// Loads a glyph into the face's slot, emboldened when asked. The extra
// advance of the emboldening comes back in *extra (26.6).
bool LoadGlyph(FT_Face face, FT_UInt index, bool bold, FT_Int32 flags, FT_Pos* extra) {
  *extra = 0;
  if (bold) flags |= FT_LOAD_NO_BITMAP;
  if (FT_Load_Glyph(face, index, flags) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    *extra = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
    FT_Outline_EmboldenXY(&slot->outline, *extra, 0);  // wider strokes, same height
  }
  return true;
}

void CopyBitmap(const FT_Bitmap& bm, Glyph* g) {
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.pixel_mode != FT_PIXEL_MODE_MONO) return;
  g->width = static_cast<int>(bm.width);
  g->height = static_cast<int>(bm.rows);
  g->coverage.assign(static_cast<size_t>(g->width) * g->height, 0);
  const int pitch = std::abs(bm.pitch);
  const int grays = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
  for (int r = 0; r < g->height; ++r) {
    // A negative pitch stores the rows from the bottom up.
    const uint8_t* src = bm.buffer + static_cast<size_t>(bm.pitch >= 0 ? r : g->height - 1 - r) * pitch;
    uint8_t* dst = &g->coverage[static_cast<size_t>(r) * g->width];
    for (int x = 0; x < g->width; ++x) {
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      } else {
        dst[x] = grays == 255 ? src[x] : static_cast<uint8_t>(src[x] * 255 / grays);
      }
    }
  }
}

// Renders glyph `index` of `face`. With a forced cell width, a glyph wider
// than its cell is squeezed to fit and a narrower one is centred in it.
void RenderGlyph(FT_Face face, FT_UInt index, bool bold, int cell, Glyph* g) {
  FT_Pos extra = 0;
  if (!LoadGlyph(face, index, bold, FT_LOAD_DEFAULT, &extra)) return;
  FT_GlyphSlot slot = face->glyph;
  int natural = static_cast<int>((slot->advance.x + extra + 32) >> 6);
  if (cell > 0 && natural > cell) {
    FT_Matrix squeeze{static_cast<FT_Fixed>(int64_t{cell} * 0x10000 / natural), 0, 0, 0x10000};
    FT_Set_Transform(face, &squeeze, nullptr);
    bool ok = LoadGlyph(face, index, bold, FT_LOAD_NO_BITMAP, &extra);
    FT_Set_Transform(face, nullptr, nullptr);
    if (!ok) return;
    slot = face->glyph;
    natural = cell;
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    return;
  }
  CopyBitmap(slot->bitmap, g);
  g->left = slot->bitmap_left + (cell > 0 ? (cell - natural) / 2 : 0);
  g->top = slot->bitmap_top;
  g->advance = natural;
}

}  // namespace

std::mutex& TextLock() {
  static std::mutex lock;
  return lock;
}

const Glyph& FontInstance::GlyphFor(uint32_t gbkCode) {
  auto it = glyphs.find(gbkCode);
  if (it != glyphs.end()) return it->second;
  Glyph g;
  const int cell = forcedWidth == 0 ? 0 : forcedWidth * (gbkCode > 0xFF ? 2 : 1);
  const char32_t cp = CodePoint(gbkCode);
  if (cp != 0 && face) {
    FT_Face f = face;
    bool bold = synthesizeBold;
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (index == 0 && fallback) {
      FT_UInt other = FT_Get_Char_Index(fallback, cp);
      if (other != 0) {
        f = fallback;
        index = other;
        bold = fallbackSynthesizeBold;
      }
    }
    RenderGlyph(f, index, bold, cell, &g);
  }
  // Measurement and drawing both read this advance.
  if (cell > 0) g.advance = cell;
  return glyphs.emplace(gbkCode, std::move(g)).first->second;
}

FontInstance* GetFontInstance(const FontSpec& spec) {
  const int height = std::clamp(spec.height, -kMaxFontPixels, kMaxFontPixels);
  const int width = std::min(std::abs(spec.width), kMaxFontPixels);
  auto key = std::make_tuple(spec.face, height, width, spec.bold);
  auto found = g_instances.find(key);
  if (found != g_instances.end()) return found->second.get();

  auto inst = std::make_unique<FontInstance>();
  inst->forcedWidth = width;
  std::string family = FontFamilyFor(spec.face);
  FontFaceFile file;
  if (ResolveFontFile(family, spec.bold, &file)) {
    inst->face = OpenFace(file);
    inst->synthesizeBold = NeedsSynthesizedBold(inst->face, spec.bold);
  }
  FontFaceFile fallbackFile;
  if (ResolveFontFile(kFallbackFamily, spec.bold, &fallbackFile) &&
      (!inst->face || fallbackFile.path != file.path || fallbackFile.index != file.index)) {
    FT_Face fb = OpenFace(fallbackFile);
    if (!inst->face) {
      inst->face = fb;
      inst->synthesizeBold = NeedsSynthesizedBold(fb, spec.bold);
    } else {
      inst->fallback = fb;
      inst->fallbackSynthesizeBold = NeedsSynthesizedBold(fb, spec.bold);
    }
  }
  if (inst->face) {
    int asc = 0, desc = 0;
    FaceExtent(inst->face, &asc, &desc);
    const double upem = inst->face->units_per_EM > 0 ? inst->face->units_per_EM : 1000.0;
    double em = kDefaultEm;
    if (height < 0) em = -height;
    if (height > 0) em = height * upem / (asc + desc);
    const FT_F26Dot6 size = std::max<FT_F26Dot6>(64, std::lround(em * 64));
    FT_Set_Char_Size(inst->face, 0, size, 72, 72);
    if (inst->fallback) FT_Set_Char_Size(inst->fallback, 0, size, 72, 72);
    // A positive height is the cell exactly; otherwise ascent and descent
    // are rounded each, as the system's text metrics do.
    inst->ascent = static_cast<int>(std::lround(asc * em / upem));
    inst->cellHeight = height > 0 ? height : inst->ascent + static_cast<int>(std::lround(desc * em / upem));
  }
  FontInstance* raw = inst.get();
  g_instances.emplace(std::move(key), std::move(inst));
  return raw;
}
