// The colours and images the assistant window and its two text panels are
// drawn with, by the current skin (WHITE, else STARS).
#pragma once

#include <cstdint>

#include "platform/image.h"

struct AssistantLook {
  color_t panel, strip, border, text, listText, selectedText;
  color_t tab[3];  // normal, hovered, current
  color_t tableBand, tableGrid, tableText, highlight3, highlight5;
};
const AssistantLook& CurrentAssistantLook();

inline constexpr const char* kPanelFace = "微软雅黑";

// A built-in image of the skin ("STARS_" or "WHITE_" before the name); a
// blank 1 x 1 image when the table lacks it.
PIMAGE LoadAssistantImage(const char* name);

// A panel's background: the panel colour, a 58-pixel title strip and a
// one-pixel border that stops 8 pixels short of each corner.
PIMAGE BuildPanelBackground(int width, int height);
// A tab: its state's colour with the caption at (10, 3).
PIMAGE BuildTabImage(const char* caption, int width, int height, color_t fill);
// Width and height of a caption in the panels' face, size 13.
void MeasureCaption(const char* caption, int* width, int* height);

// A tab's markers, as the side panels draw theirs: the first tab line
// under a hovered tab, the second under the shown one, at (x + 10, y + 24).
void DrawTabMarkers(int x, int y, int width, bool hovered, bool shown);
