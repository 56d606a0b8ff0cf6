/*
 * Maps a GBK face name to a fontconfig family, then asks fontconfig which font file draws that
 * family. FontFamilyFor compares the name against a fixed table first; any other name is converted
 * to UTF-8 and passed on as it stands. ResolveFontFile starts fontconfig on its first call, then
 * matches family, weight and scalability, and returns the path and face index of the best match.
 */
#include "platform/font_faces.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

#include "platform/gbk.h"

namespace {

struct FaceMapping {
  const char* systemFace;  // GBK, as the callers write it
  const char* family;
};

// The literals are compiled to GBK, the same bytes the callers pass.
constexpr FaceMapping kFaceMap[] = {
    {"微软雅黑", "WenQuanYi Micro Hei"},
    {"宋体", "AR PL UMing CN"},
    {"Consolas", "DejaVu Sans Mono"},
    {"Tahoma", "DejaVu Sans"},
};

// Plain flag, not atomic: the text lock that callers hold is its only guard.
bool g_fontconfigReady = false;

}  // namespace

std::string FontFamilyFor(std::string_view gbkFace) {
  if (gbkFace.empty()) return kFallbackFamily;
  for (const FaceMapping& m : kFaceMap) {
    // A byte-wise comparison with the GBK literal, so a name differing in case or spacing falls
    // through to the conversion below.
    if (gbkFace == m.systemFace) return m.family;
  }
  // fontconfig takes UTF-8, so the GBK name is converted; bytes it cannot convert become '?'.
  return GbkToUtf8(gbkFace);
}

bool ResolveFontFile(const std::string& family, bool bold, FontFaceFile* out) {
  if (!g_fontconfigReady) {
    if (!FcInit()) return false;
    // fontconfig keeps its configuration until FcFini; give it back at exit.
    std::atexit(FcFini);
    g_fontconfigReady = true;
  }
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must run before FcFontMatch so that configured aliases and default values
  // are filled into the pattern.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0;
  // file points into match, so it is copied into out before match is destroyed below.
  bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (ok) {
    // index keeps 0 when the match has no face index.
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    out->path = reinterpret_cast<const char*>(file);
    out->index = index;
  }
  FcPatternDestroy(match);
  return ok;
}
