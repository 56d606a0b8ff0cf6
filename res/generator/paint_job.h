// What every painter of the skin images works with: the image, its row and
// state, the palette and the icon font. Each Paint* function draws one look.
#pragma once

#include <string>

#include "platform/image.h"
#include "res/generator/icon_font.h"
#include "res/generator/palette.h"
#include "res/skin_image_table.h"

struct PaintJob {
  PIMAGE img;
  const SkinImageRow& row;
  int state;
  const Palette& p;
  const IconFont& icons;
  color_t under;  // what the image is laid on
  bool hard;      // no smoothing: the image sits on both skins
  bool ok = true;

  int w() const { return row.width; }
  int h() const { return row.height; }
  bool Glyph(const char* name, int cx, int cy, int size, color_t colour) {
    if (!name) return true;
    if (!icons.Draw(img, name, cx, cy, size, colour, hard)) ok = false;
    return ok;
  }
};

// Icon and caption side by side, centred in the box.
void IconAndCaption(PaintJob& j, int x, int y, int w, int h, color_t colour, int textHeight);

// Controls.
void PaintButton(PaintJob& j, bool primary);
void PaintFlatButton(PaintJob& j, bool close, int face);
void PaintToolButton(PaintJob& j, bool tall);
void PaintToolField(PaintJob& j);
void PaintTooltip(PaintJob& j);
void PaintTab(PaintJob& j);
void PaintSwitch(PaintJob& j);
void PaintSwatch(PaintJob& j);
void PaintRadio(PaintJob& j);
void PaintCheck(PaintJob& j);

// Marks and icons.
void PaintStatusCap(PaintJob& j);
void PaintStatusDot(PaintJob& j);
void PaintStatusRing(PaintJob& j);
void PaintBadge(PaintJob& j);
void PaintFilterSwitch(PaintJob& j);
void PaintGrip(PaintJob& j);
void PaintStars(PaintJob& j);
void PaintNexus(PaintJob& j);
void PaintWaitDot(PaintJob& j);
void PaintMarker(PaintJob& j);
void PaintIcon(PaintJob& j);

// Bars, frames and panel pieces.
void PaintBar(PaintJob& j);
void PaintLine(PaintJob& j);
void PaintCorner(PaintJob& j, bool stripTop);
void PaintPad(PaintJob& j);
void PaintBall(PaintJob& j);
void PaintTitle(PaintJob& j);
void PaintDialog(PaintJob& j, const std::string& stem);
void PaintGroupFrame(PaintJob& j);
void PaintEndCap(PaintJob& j);
void PaintZoomBar(PaintJob& j);
void PaintZoomThumb(PaintJob& j);
void PaintRuler(PaintJob& j);
