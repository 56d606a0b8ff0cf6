/*
 * Loads skin images from the "IMGS" resources and builds the side panels' shared pictures: the
 * background, the tab captions, the list images, the tab lines and the row buttons. A skin is
 * first mapped by PanelImageSet to an image set, and that set's prefix is put before the image
 * name. TabLines and RowButtons remember the set they were loaded for, starting at -1, so they
 * load once and reload only when the set changes. The background and list images are kept and
 * refilled when their size is unchanged, and only reallocated when it differs.
 */
#include "board/panels/panel_skin_image.h"

#include <algorithm>
#include <string>

#include "board/state/skin_table.h"
#include "platform/blit.h"
#include "platform/canvas_kernels.h"
#include "platform/gbk.h"
#include "platform/resources.h"
#include "platform/text.h"

std::unique_ptr<IMAGE> LoadPanelSkinImage(const char* name, int skin) {
  static const char* const kPrefixes[4] = {"BLACK_", "WORKDAY_", "STARS_", "WHITE_"};
  // Any skin outside 0..3 falls back to the WHITE_ prefix; for example skin 2 with
  // "TOP_TAB_LINE_0" gives "STARS_TOP_TAB_LINE_0".
  const std::string full = std::string(skin >= 0 && skin <= 3 ? kPrefixes[skin] : "WHITE_") + name;
  return LoadPanelImage(full.c_str());
}

std::unique_ptr<IMAGE> LoadPanelImage(const char* name) {
  auto img = std::make_unique<IMAGE>();
  getimage(img.get(), "IMGS", name);
  return img;
}

// Every skin other than 3, including out-of-range values, maps to set 2.
int PanelImageSet(int skin) { return skin == 3 ? 3 : 2; }

std::string_view FitTextToWidth(std::string_view text, int pixels, PIMAGE img) {
  size_t fits = 0;
  // The loop measures ever longer prefixes, each ending on a GBK character boundary, and stops at
  // the first one wider than pixels. For example, if "ab" measures 14 and "abc" measures 21 with
  // pixels 20, the result is "ab"; empty text gives an empty view.
  for (size_t i = 0; i < text.size();) {
    const size_t next = i + GbkCharLength(text, i);
    if (textwidth(text.substr(0, next), img) > pixels) break;
    fits = i = next;
  }
  return text.substr(0, fits);
}

void BuildPanelBackground(std::unique_ptr<IMAGE>* out, int w, int h, int skin, PCIMAGE edgeTop,
                          PCIMAGE edgeBottom, int edgeX) {
  // The size is clamped to at least 1 x 1, so a zero or negative size still yields an image.
  w = std::max(w, 1);
  h = std::max(h, 1);
  const PanelSkinColours& c = PanelSkinOf(skin);
  // A new image is made only when the size differs; otherwise every row below is overwritten
  // anyway.
  if (!*out || (*out)->width() != w || (*out)->height() != h) *out = std::make_unique<IMAGE>(w, h);
  IMAGE& img = **out;
  // Rows 0..57 take the header colour; a panel 58 or fewer pixels high is all header.
  for (int y = 0; y < h; ++y) std::fill_n(img.row(y), w, y < 58 ? c.header : c.panel);
  if (edgeTop) putimage(&img, edgeX, 0, edgeTop);
  if (edgeBottom) putimage(&img, edgeX, h - 8, edgeBottom);
}

void BuildTabCaption(TabCaptionImages* out, const char* caption, int w, int h, int skin) {
  const PanelSkinColours& c = PanelSkinOf(skin);
  w = std::max(w, 1);
  h = std::max(h, 1);
  // Image 2 is filled exactly like image 0; only image 1 uses tabShown.
  for (int i = 0; i < 3; ++i) {
    auto img = std::make_unique<IMAGE>(w, h);
    const color_t fill = i == 1 ? c.tabShown : c.header;
    for (int y = 0; y < h; ++y) std::fill_n(img->row(y), w, fill);
    setfont(13, 0, "微软雅黑", img.get());
    setbkmode(TRANSPARENT, img.get());
    setcolor(c.tabText, img.get());
    outtextxy(10, 3, caption, img.get());
    if (i == 1) img->row(0)[0] = img->row(0)[w - 1] = c.header;
    out->image[i] = std::move(img);
  }
}

void LoadTabLines(TabLines* lines, int skin) {
  const int set = PanelImageSet(skin);
  // Skins 0, 1 and 2 share set 2, so switching between them loads nothing; the initial -1 forces
  // the first load.
  if (lines->set == set) return;
  lines->set = set;
  lines->line[0] = LoadPanelSkinImage("TOP_TAB_LINE_0", set);
  lines->line[1] = LoadPanelSkinImage("TOP_TAB_LINE_1", set);
}

void DrawTabLines(PIMAGE t, const TabLines& lines, int x, int y, int w, bool state, bool shown) {
  const int lw = w - 20;
  // A tab 20 pixels wide or narrower gets no line.
  if (lw <= 0) return;
  for (int i = 0; i < 2; ++i) {
    const IMAGE* line = lines.line[i].get();
    if (!line || !(i == 0 ? state : shown)) continue;
    putimage(t, x + 10, y + 24, lw, 2, line, 0, 0, line->width(), line->height());
  }
}

bool OutsideDrawingLimit(PCIMAGE target, int x0, int y0, int x1, int y1) {
  if (!target || !target->limit.on) return false;
  const IMAGE::Limit& l = target->limit;
  const int dx = target->viewport.left, dy = target->viewport.top;
  // Drawing coordinates are moved by the viewport offset before the test. The edges are half-open,
  // so a rectangle that only touches the limit counts as outside: with limit.left 100,
  // viewport.left 0 and x1 100, the result is true.
  return x1 + dx <= l.left || l.right <= x0 + dx || y1 + dy <= l.top || l.bottom <= y0 + dy;
}

void ClearListImage(std::unique_ptr<IMAGE>* img, int w, int h, color_t colour) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (!*img || (*img)->width() != w || (*img)->height() != h) *img = std::make_unique<IMAGE>(w, h);
  IMAGE& i = **img;
  // The whole pixel buffer is filled as one run of width * height pixels.
  FillRow(i.pixels(), i.width() * i.height(), colour);
}

void PutListImage(PIMAGE target, PCIMAGE list, int x, int y, color_t background, int alpha) {
  if (list) putimage_alphatransparent(target, list, x, y, background, alpha);
}

void LoadRowButtons(RowButtons* b, int skin) {
  const int set = PanelImageSet(skin);
  if (b->set == set) return;
  b->set = set;
  for (int i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i);
    // The names end in "_0" and "_1", giving the normal and the hovered image.
    b->assess[i] = LoadPanelSkinImage(("CASE_VIEWASSLITE_" + n).c_str(), set);
    b->assistant[i] = LoadPanelSkinImage(("CASE_VIEWLOAD_" + n).c_str(), set);
  }
}
