/*
 * Paints one skin image from its table row. PaintSkinImage picks the palette, clears a new image
 * to the underlay colour and builds a PaintJob. It then dispatches on row.look to the painter for
 * that look. If a glyph failed, it frees the image and returns null. Otherwise it calls KeyOut
 * with the underlay for every row that KeysBlack accepts. IconAndCaption is the shared layout
 * helper the button painters call.
 */
#include "res/generator/painters.h"

#include <algorithm>

#include "res/generator/paint_job.h"
#include "res/generator/palette.h"
#include "res/generator/shapes.h"

void IconAndCaption(PaintJob& j, int x, int y, int w, int h, color_t colour, int textHeight) {
  // The icon is 6 px shorter than the box and at most 18 px, with a 5 px gap before the text. In a
  // 100 by 24 box with 40 px of text, the total is 63, so the block starts at 18. The icon is
  // centred at 27 and the text at 61.
  const int iconSize = std::min(h - 6, 18);
  const bool hasIcon = j.row.icon != nullptr, hasText = j.row.caption != nullptr;
  int textW = hasText ? TextWidth(j.img, j.row.caption, textHeight) : 0;
  int total = (hasIcon ? iconSize : 0) + (hasIcon && hasText ? 5 : 0) + textW;
  int left = x + (w - total) / 2;
  int cy = y + h / 2;
  if (hasIcon) {
    j.Glyph(j.row.icon, left + iconSize / 2, cy, iconSize, colour);
    left += iconSize + 5;
  }
  if (hasText) CentreText(j.img, j.row.caption, left + textW / 2, cy, textHeight, colour);
}

namespace {

// The explorer picks its close buttons and control pads by the workspace's
// skin value, whatever the skin prefix says.
bool IndexIsSkinValue(const SkinImageRow& row) {
  // For these rows, the image's state index is read as a skin value when the palette is picked.
  return row.look == Look::Pad || (row.look == Look::CloseButton && row.arg < 0);
}

const Palette& PaletteOf(const SkinImageName& n) {
  return IndexIsSkinValue(*n.row) ? PaletteForSkinValue(n.state) : PaletteFor(n.skin);
}

bool KeysBlack(const SkinImageRow& row, int state) {
  // Opaque rows, pads and balls are never keyed. Pads and balls carry their own alpha.
  if (row.opaque || row.look == Look::Pad || row.look == Look::Ball) return false;
  // Tool bar buttons at rest are laid with the bar colour as their
  // transparent colour; hovered ones with black.
  const bool tool = row.look == Look::ToolToggle || row.look == Look::ToolItem || row.look == Look::ToolField;
  // Tool rows are keyed only in state 1. Every other state leaves the underlay in place.
  return !(tool && state != 1);
}

}  // namespace

color_t UnderlayOf(const SkinImageName& name) { return ToneColour(name.row->tone, PaletteOf(name)); }

PIMAGE PaintSkinImage(const SkinImageName& name, const IconFont& icons) {
  const SkinImageRow& row = *name.row;
  const Palette& p = PaletteOf(name);
  const color_t under = UnderlayOf(name);
  PIMAGE img = newimage(row.width, row.height);
  setbkcolor(under, img);
  cleardevice(img);
  int state = name.state;
  // A nonzero arg fixes a close button's face. A negative arg means face 0, because the state
  // index there is a skin value; a positive arg is used as the face.
  if (row.look == Look::CloseButton && row.arg != 0) state = row.arg < 0 ? 0 : row.arg;
  // Images whose row has Tone::None get hard glyph edges.
  PaintJob j{img, row, state, p, icons, under, row.tone == Tone::None};

  switch (row.look) {
    case Look::Button:
      // For an indicator, the primary style shows "on", and the painter's own state is reset to
      // the rest look.
      if (row.arg == 1) {  // an indicator: state 1 is "on", not "hovered"
        j.state = 0;
        PaintButton(j, state == 1);
      } else {
        PaintButton(j, false);
      }
      break;
    case Look::PrimaryButton: PaintButton(j, true); break;
    case Look::FlatButton: PaintFlatButton(j, false, state); break;
    case Look::CloseButton: PaintFlatButton(j, true, state); break;
    case Look::MaxButton: PaintFlatButton(j, false, state); break;
    case Look::ToolToggle: PaintToolButton(j, true); break;
    case Look::ToolItem: PaintToolButton(j, false); break;
    case Look::ToolField: PaintToolField(j); break;
    case Look::Tooltip: PaintTooltip(j); break;
    case Look::Tab: PaintTab(j); break;
    case Look::Bar: PaintBar(j); break;
    case Look::Line: PaintLine(j); break;
    case Look::Corner: PaintCorner(j, false); break;
    case Look::StripCorner: PaintCorner(j, true); break;
    case Look::StatusCap: PaintStatusCap(j); break;
    case Look::StatusDot: PaintStatusDot(j); break;
    case Look::StatusRing: PaintStatusRing(j); break;
    case Look::Icon: PaintIcon(j); break;
    case Look::Badge: PaintBadge(j); break;
    case Look::Switch: PaintSwitch(j); break;
    case Look::FilterSwitch: PaintFilterSwitch(j); break;
    case Look::Swatch: PaintSwatch(j); break;
    case Look::Radio: PaintRadio(j); break;
    case Look::Check: PaintCheck(j); break;
    case Look::Grip: PaintGrip(j); break;
    case Look::Pad: PaintPad(j); break;
    case Look::Ball: PaintBall(j); break;
    case Look::Stars: PaintStars(j); break;
    case Look::Nexus: PaintNexus(j); break;
    case Look::Title: PaintTitle(j); break;
    case Look::Dialog: PaintDialog(j, row.stem); break;
    case Look::GroupFrame: PaintGroupFrame(j); break;
    case Look::EndCap: PaintEndCap(j); break;
    case Look::ZoomBar: PaintZoomBar(j); break;
    case Look::ZoomThumb: PaintZoomThumb(j); break;
    case Look::WaitDot: PaintWaitDot(j); break;
    case Look::Ruler: PaintRuler(j); break;
    case Look::Marker: PaintMarker(j); break;
  }
  // Any failed glyph voids the whole image, and the caller reports the row.
  if (!j.ok) {
    delimage(img);
    return nullptr;
  }
  if (KeysBlack(row, state)) KeyOut(img, under);
  return img;
}
