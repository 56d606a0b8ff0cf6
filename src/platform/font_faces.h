// Which font file draws a face name of the system. The four faces the
// program names map onto Debian fonts; any other name is asked of fontconfig
// as it stands. Callers hold the text lock (font_cache.h).
#pragma once

#include <string>
#include <string_view>

// The face that draws characters the chosen face lacks (CJK in a Latin face).
inline constexpr const char* kFallbackFamily = "WenQuanYi Micro Hei";

// The fontconfig family (UTF-8) for a GBK face name: "微软雅黑" -> WenQuanYi
// Micro Hei, "宋体" -> AR PL UMing CN, "Consolas" -> DejaVu Sans Mono,
// "Tahoma" -> DejaVu Sans; an empty name -> the fallback family.
std::string FontFamilyFor(std::string_view gbkFace);

struct FontFaceFile {
  std::string path;  // OS path (UTF-8)
  int index = 0;     // face index inside a collection
};

// The best file fontconfig has for the family. False when fontconfig finds
// nothing at all.
bool ResolveFontFile(const std::string& family, bool bold, FontFaceFile* out);
