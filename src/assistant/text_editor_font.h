// The editors' text sizes: a size code (mod 10) names a pixel height of the
// face "宋体" and the extra gap between lines.
#pragma once

#include <cstdint>

inline constexpr const char* kEditorFace = "宋体";

struct EditorFont {
  int32_t pixels;
  int32_t gap;
};

inline EditorFont EditorFontFor(int code) {
  static constexpr EditorFont kFonts[10] = {{16, 7}, {12, 5}, {14, 7}, {18, 7}, {20, 8},
                                            {24, 9}, {28, 10}, {34, 11}, {40, 12}, {50, 14}};
  const int c = code < 0 ? 2 : code % 10;
  return kFonts[c];
}

// The next size up or down (codes in pixel order 1, 2, 0, 3 .. 9), staying
// at the ends.
inline int StepEditorSize(int code, bool up) {
  static constexpr int kOrder[10] = {1, 2, 0, 3, 4, 5, 6, 7, 8, 9};
  const int c = code < 0 ? 2 : code % 10;
  int at = 0;
  while (kOrder[at] != c) ++at;
  at = up ? (at < 9 ? at + 1 : 9) : (at > 0 ? at - 1 : 0);
  return kOrder[at];
}
