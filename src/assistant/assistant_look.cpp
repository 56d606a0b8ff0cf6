/*
 * Builds the assistant's skin-dependent drawing pieces: a colour set chosen by the current skin,
 * skin-prefixed resource images, panel backgrounds, tab images and caption measurements. Skin 3
 * takes the white palette and every other skin the stars one. Each image is returned newly made,
 * and the callers delete it with delimage; only the measuring image is freed here.
 */
#include "assistant/assistant_look.h"

#include <string>

#include "board/panels/panel_skin_image.h"
#include "board/state/view_state.h"
#include "platform/draw.h"
#include "platform/resources.h"
#include "platform/text.h"

const AssistantLook& CurrentAssistantLook() {
  // Both palettes are built on the first call and live for the whole run, so callers may keep the
  // returned reference.
  static const AssistantLook kStars{0xFF20222B, 0xFF2A2D38, 0xFF4A4F60, 0xFFE2E4EA, 0xFFC8CAD2, 0xFFFCFCFC,
                                    {0xFF2A2D38, 0xFF3A3F50, 0xFF4B5A80},
                                    0xFF272A34, 0xFF4A4F60, 0xFFDADCE2, 0xFFE8B04A, 0xFFE8584A};
  static const AssistantLook kWhite{0xFFF7F7F9, 0xFFE9EAEE, 0xFFC4C7CF, 0xFF1E1E1E, 0xFF303030, 0xFF010101,
                                    {0xFFE9EAEE, 0xFFDADDE5, 0xFFC8D4EE},
                                    0xFFF0F1F4, 0xFFC4C7CF, 0xFF1E1E1E, 0xFFC07800, 0xFFC0281A};
  return CurrentSkin() == 3 ? kWhite : kStars;
}

PIMAGE LoadAssistantImage(const char* name) {
  const std::string full = std::string(CurrentSkin() == 3 ? "WHITE_" : "STARS_") + name;
  PIMAGE img = newimage();
  getimage(img, "IMGS", full.c_str());
  return img;
}

PIMAGE BuildPanelBackground(int width, int height) {
  const AssistantLook& look = CurrentAssistantLook();
  // A zero or negative size still gives a 1 x 1 image, while the bars and lines below use the
  // sizes as passed.
  PIMAGE img = newimage(width > 0 ? width : 1, height > 0 ? height : 1);
  setfillcolor(look.panel, img);
  bar(0, 0, width, height, img);
  setfillcolor(look.strip, img);
  bar(0, 0, width, 58, img);
  setcolor(look.border, img);
  line(8, 0, width - 8, 0, img);
  line(8, height - 1, width - 8, height - 1, img);
  line(0, 8, 0, height - 8, img);
  line(width - 1, 8, width - 1, height - 8, img);
  return img;
}

PIMAGE BuildTabImage(const char* caption, int width, int height, color_t fill) {
  const AssistantLook& look = CurrentAssistantLook();
  PIMAGE img = newimage(width > 0 ? width : 1, height > 0 ? height : 1);
  setfillcolor(fill, img);
  bar(0, 0, width, height, img);
  setfont(-13, 0, kPanelFace, img);
  setbkmode(TRANSPARENT, img);
  setcolor(look.text, img);
  outtextxy(10, 3, caption, img);
  return img;
}

void MeasureCaption(const char* caption, int* width, int* height) {
  PIMAGE img = newimage(1, 1);
  setfont(-13, 0, kPanelFace, img);
  *width = textwidth(caption, img);
  *height = textheight(caption, img);
  delimage(img);
}

void DrawTabMarkers(int x, int y, int width, bool hovered, bool shown) {
  // The tab lines are static but reloaded on every call, so a skin change shows at the next draw.
  static TabLines lines;
  LoadTabLines(&lines, CurrentSkin());
  DrawTabLines(nullptr, lines, x, y, width, hovered, shown);
}
