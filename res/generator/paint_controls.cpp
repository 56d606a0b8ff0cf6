/*
 * Paints the control images: buttons, window and tool bar buttons, tool fields, hints, tabs,
 * switches, swatches, radio marks and check boxes. Each painter reads its size, row settings and
 * j.state from the PaintJob and draws over j.img, which has already been cleared to j.under.
 * Glyphs go through PaintJob::Glyph, so a glyph the font lacks clears j.ok and the caller discards
 * the image. Palette colours come from j.p, which the caller picks by skin.
 */
#include "res/generator/paint_job.h"

#include <algorithm>

#include "platform/draw.h"
#include "res/generator/shapes.h"

void PaintButton(PaintJob& j, bool primary) {
  const Palette& p = j.p;
  color_t body, outline, ink = primary ? 0xFFFCFCFC : p.text;
  if (primary) {
    // State 1 uses the hover colour. State 2 uses a fixed colour that depends on whether the
    // palette is dark. The outline equals the body, so primary buttons show no separate frame.
    body = j.state == 1 ? p.primaryHover : j.state == 2 ? (p.dark ? 0xFF2A3A44 : 0xFFC8CACC) : p.primary;
    outline = body;
    if (j.state == 2) ink = p.dimText;
  } else {
    body = j.state == 1 ? p.buttonHover : j.state == 2 ? p.buttonPress : p.button;
    // Only a hovered secondary button gets the accent outline.
    outline = j.state == 1 ? p.accent : p.fieldBorder;
  }
  // The corner radius is capped at a third of the height. A 24 px button gets 5, a 12 px one gets
  // 4.
  const int r = std::min(5, j.h() / 3);
  FrameRoundRect(j.img, 0, 0, j.w(), j.h(), r, body, outline);
  // The caption is 8 px shorter than the button and at most 14 px, so a 20 px button gets 12 px
  // text.
  IconAndCaption(j, 0, 0, j.w(), j.h(), ink, std::min(14, j.h() - 8));
}

// Window-style buttons: a glyph on the strip, a lighter square under it when
// hovered; close buttons turn red.
void PaintFlatButton(PaintJob& j, bool close, int face) {
  const Palette& p = j.p;
  // Faces 0 to 2 and 3 to 5 give the same three states. For the max button, the face group picks
  // the maximise or restore glyph.
  int state = face % 3;
  color_t ink = p.glyph;
  if (close && state > 0) {
    FillRoundRect(j.img, 0, 0, j.w(), j.h(), 2, state == 1 ? 0xFFE81123 : 0xFFF1707A);
    ink = 0xFFFFFFFF;
  } else if (state > 0) {
    // Dark palettes step lighter and light palettes step darker. State 1 gets the bigger step on
    // dark palettes, and state 2 gets it on light ones.
    int step = p.dark ? (state == 1 ? 24 : 12) : (state == 1 ? -22 : -40);
    // An opaque black underlay is replaced by the strip colour before the step.
    FillRoundRect(j.img, 0, 0, j.w(), j.h(), 2, Lighten(j.under == 0xFF000000 ? p.strip : j.under, step));
  }
  const char* glyph = j.row.icon;
  if (j.row.look == Look::MaxButton) glyph = face < 3 ? "window-maximize" : "window-restore";
  j.Glyph(glyph, j.w() / 2, j.h() / 2, std::min(16, j.h() - 4), ink);
}

// Tool bar buttons: _0 on the bar colour (the program keys that colour out),
// _1 on a highlight body, _2 dimmed.
void PaintToolButton(PaintJob& j, bool tall) {
  const Palette& p = j.p;
  if (j.state == 1) FrameRoundRect(j.img, 0, 0, j.w(), j.h(), 4, p.toolHover, Lighten(p.toolHover, p.dark ? 20 : -20));
  color_t ink = j.state == 2 ? p.dimText : (j.state == 1 ? p.text : p.glyph);
  // On dark palettes the hovered ink is white instead of p.text.
  if (j.state == 1 && p.dark) ink = 0xFFFFFFFF;
  if (tall) {
    // The icon sits 6 px from the top and the 12 px caption at the bottom. A 48 px tall button
    // gets a 24 px icon centred at y 18.
    int iconSize = std::min(24, j.h() - 22);
    j.Glyph(j.row.icon, j.w() / 2, 6 + iconSize / 2, iconSize, j.state == 1 ? p.accent : ink);
    if (j.row.caption) CentreText(j.img, j.row.caption, j.w() / 2, j.h() - 12, 12, ink);
  } else {
    IconAndCaption(j, 0, 0, j.w(), j.h(), ink, 12);
  }
}

void PaintToolField(PaintJob& j) {
  const Palette& p = j.p;
  color_t body = p.dark ? 0xFF0F2029 : 0xFFF7F8F8;
  FrameRoundRect(j.img, 0, 0, j.w(), j.h(), 3, body, j.state == 1 ? p.accent : p.fieldBorder);
  // The chevron is centred 10 px from the right edge. Icon and caption are laid out in the width
  // minus 16, so they stay clear of it.
  j.Glyph("chevron-down", j.w() - 10, j.h() / 2, 14, p.dimText);
  if (j.row.icon || j.row.caption) IconAndCaption(j, 0, 0, j.w() - 16, j.h(), p.text, 12);
}

// Hints are copied as they are, below the tool bar of either skin: a full
// rectangle, no clear corners.
void PaintTooltip(PaintJob& j) {
  FrameRoundRect(j.img, 0, 0, j.w(), j.h(), 0, 0xFF323232, 0xFF5A5A5A);
  IconAndCaption(j, 0, 0, j.w(), j.h(), 0xFFF0F0F0, 12);
}

void PaintTab(PaintJob& j) {
  const Palette& p = j.p;
  if (j.state == 1) {
    // The extra 6 px put the lower rounded corners outside the image, so only the top is rounded.
    // A 2 px accent line, inset 4 px at each side, marks the selected tab.
    FillRoundRect(j.img, 0, 0, j.w(), j.h() + 6, 4, p.panel);
    setfillcolor(p.accent, j.img);
    bar(4, 0, j.w() - 4, 2, j.img);
  } else {
    FrameRoundRect(j.img, 0, 0, j.w(), j.h() + 6, 4, Lighten(p.strip, p.dark ? 10 : -8), p.border);
  }
  CentreText(j.img, j.row.caption, j.w() / 2, j.h() / 2 + 1, 12, j.state == 1 ? p.text : p.dimText);
}

void PaintSwitch(PaintJob& j) {
  const Palette& p = j.p;
  const bool on = j.row.arg == 1;
  const int h = j.h();
  FillRoundRect(j.img, 0, 0, j.w(), h, h / 2, on ? p.accent : (p.dark ? 0xFF3A4A52 : 0xFFC6C9C9));
  // The knob's centre is half a height from the chosen end, and its radius is 2 px smaller than
  // that. Width 40, height 20, on: knob at x 30 with radius 8.
  const double knobX = on ? j.w() - h / 2.0 : h / 2.0;
  FillDisc(j.img, knobX, h / 2.0, h / 2.0 - 2, 0xFFFCFCFC);
}

void PaintSwatch(PaintJob& j) {
  const bool dark = j.row.arg == 2;
  FrameRoundRect(j.img, 0, 0, j.w(), j.h(), 3, dark ? 0xFF2D393E : 0xFFFFFFFF, 0xFF8C8C8C);
  setfillcolor(dark ? 0xFF0D1B22 : 0xFFEAECED, j.img);
  // The lower half is filled with a second shade. Its width leaves one pixel at each side and its
  // height leaves two at the bottom.
  bar(1, j.h() / 2, j.w() - 1, j.h() - 2, j.img);
}

void PaintRadio(PaintJob& j) {
  const Palette& p = j.p;
  // The mark is centred 12 px from the left whatever the image width.
  const double cx = 12, cy = j.h() / 2.0;
  FillRing(j.img, cx, cy, 8, 2, j.state == 1 ? p.accent : p.dimText);
  if (j.state == 1) FillDisc(j.img, cx, cy, 4, p.accent);
}

void PaintCheck(PaintJob& j) {
  const Palette& p = j.p;
  if (j.state == 1) {
    FillRoundRect(j.img, 0, 0, j.w(), j.h(), 2, p.accent);
    // The check glyph is 2 px narrower than the box.
    j.Glyph("check", j.w() / 2, j.h() / 2, j.w() - 2, 0xFFFCFCFC);
  } else {
    FrameRoundRect(j.img, 0, 0, j.w(), j.h(), 2, p.panel, p.dimText);
  }
}
