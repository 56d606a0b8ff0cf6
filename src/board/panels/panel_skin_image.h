// The pieces the side panels share: a skin image by its name without the
// skin prefix, the panel background with its header band and edge pieces,
// the tab caption images and the tab lines under them, and the list images
// that are drawn into and then laid over the panel.
#pragma once

#include <memory>
#include <string_view>

#include "platform/image.h"

// "TL_MORE" becomes "WHITE_TL_MORE" in skin 3; a missing one is blank.
std::unique_ptr<IMAGE> LoadPanelSkinImage(const char* name, int skin);
// An image that serves every skin, by its full name.
std::unique_ptr<IMAGE> LoadPanelImage(const char* name);

// The skin whose image set a panel draws: STARS for the dark skins 0 to 2,
// WHITE for 3 (the set has no BLACK or WORKDAY panel images).
int PanelImageSet(int skin);

// w x h in the skin's panel colour with the 58-px header band; the edge
// pieces (8 x 8, may be null) go at (edgeX, 0) and (edgeX, h - 8).
void BuildPanelBackground(std::unique_ptr<IMAGE>* out, int w, int h, int skin, PCIMAGE edgeTop,
                          PCIMAGE edgeBottom, int edgeX);

// The images of one tab caption: 0 a plain tab, 1 a hovered or shown one,
// 2 spare. Each is w x h with the caption at (10, 3) in "微软雅黑" 13; the
// second has its two top corner pixels in the plain tab colour.
struct TabCaptionImages {
  std::unique_ptr<IMAGE> image[3];
};
void BuildTabCaption(TabCaptionImages* out, const char* caption, int w, int h, int skin);

// The top bar's two tab-line images for a skin.
struct TabLines {
  int set = -1;
  std::unique_ptr<IMAGE> line[2];
};
void LoadTabLines(TabLines* lines, int skin);
// Under a tab in state 1 the first line, under the shown tab the second,
// stretched to (w - 20) x 2 at (x + 10, y + 24).
void DrawTabLines(PIMAGE target, const TabLines& lines, int x, int y, int w, bool state, bool shown);

// The longest start of a GBK text, cut on a character boundary, that
// img's current font draws within `pixels`.
std::string_view FitTextToWidth(std::string_view text, int pixels, PIMAGE img);

// Whether target's drawing limit leaves nothing of [x0, x1) x [y0, y1) (in
// the coordinates drawing uses, relative to the viewport) to be written: a
// panel lying wholly outside the part of the frame composed again need not
// build its images. False without a limit.
bool OutsideDrawingLimit(PCIMAGE target, int x0, int y0, int x1, int y1);

// Makes *img w x h (kept when it has that size) and clears it to colour.
void ClearListImage(std::unique_ptr<IMAGE>* img, int w, int h, color_t colour);
// A list image over the panel: the list background keyed out, the rest at
// the given alpha.
void PutListImage(PIMAGE target, PCIMAGE list, int x, int y, color_t background, int alpha);

// The row buttons the panels share with the cards: assess and assistant,
// each normal and hovered (39 x 21).
struct RowButtons {
  int set = -1;
  std::unique_ptr<IMAGE> assess[2], assistant[2];
};
void LoadRowButtons(RowButtons* buttons, int skin);
