#include "res/generator/contact_sheet.h"

#include <algorithm>

#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"

namespace {

constexpr int kGap = 10, kLabel = 16, kTextHeight = 11;
constexpr const char* kFace = "Tahoma";

struct Cell {
  int x, y, w, h;
};

}  // namespace

PIMAGE BuildContactSheet(const std::vector<SheetEntry>& entries, int width, color_t background,
                         color_t textColour) {
  PIMAGE measure = newimage(1, 1);
  setfont(-kTextHeight, 0, kFace, measure);
  // Lay the cells out in rows first, then draw onto an image of that height.
  std::vector<Cell> cells;
  int x = kGap, y = kGap, rowHeight = 0;
  for (const SheetEntry& e : entries) {
    int w = std::max(e.image->width(), textwidth(e.name, measure)) + 4;
    int h = e.image->height() + kLabel;
    if (x + w > width - kGap && x > kGap) {
      x = kGap;
      y += rowHeight + kGap;
      rowHeight = 0;
    }
    cells.push_back({x, y, w, h});
    x += w + kGap;
    rowHeight = std::max(rowHeight, h);
  }
  delimage(measure);
  PIMAGE sheet = newimage(width, y + rowHeight + kGap);
  setbkcolor(background, sheet);
  cleardevice(sheet);
  setfont(-kTextHeight, 0, kFace, sheet);
  setbkmode(TRANSPARENT, sheet);
  setcolor(textColour, sheet);
  for (size_t i = 0; i < entries.size(); ++i) {
    const SheetEntry& e = entries[i];
    const Cell& c = cells[i];
    setfillcolor(e.underlay, sheet);
    bar(c.x, c.y, c.x + e.image->width(), c.y + e.image->height(), sheet);
    // Clear pixels carry alpha 0, so the alpha blit shows exactly what the
    // program's colour-keyed and alpha blits will.
    putimage_withalpha(sheet, e.image, c.x, c.y);
    outtextxy(c.x, c.y + e.image->height() + 2, e.name, sheet);
  }
  return sheet;
}
