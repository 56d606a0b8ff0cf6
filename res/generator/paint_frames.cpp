#include "res/generator/paint_job.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/draw.h"
#include "res/generator/dialog_layouts.h"
#include "res/generator/shapes.h"

void PaintBar(PaintJob& j) {
  const Palette& p = j.p;
  color_t c = j.state == 1 || j.row.arg == 1 ? p.current : p.highlight;
  // The start page marks its hovered row in the accent colour.
  if (j.row.skins & kPlainLight) c = p.accent;
  // Square: row bars are also blended with a constant alpha, which would
  // darken clear corners.
  setfillcolor(c, j.img);
  bar(0, 0, j.w(), j.h(), j.img);
}

void PaintLine(PaintJob& j) {
  color_t c = (j.state | j.row.arg) ? j.p.accent : j.p.border;
  FillRoundRect(j.img, 0, 0, j.w(), j.h(), 1, c);
}

// Corner pieces: the quarter of a rounded outline, filled inside, clear
// outside. corner: 0 top-left, 1 bottom-left, 2 top-right, 3 bottom-right.
void PaintCorner(PaintJob& j, bool stripTop) {
  const Palette& p = j.p;
  const int corner = j.row.arg >= 0 ? j.row.arg : j.state;
  const bool top = corner == 0 || corner == 2;
  const color_t fill = stripTop && top ? p.strip : j.under;
  const double s = j.w();
  const double cx = corner < 2 ? s : 0, cy = top ? s : 0;
  for (int y = 0; y < j.h(); ++y) {
    for (int x = 0; x < j.w(); ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      color_t c = d > s ? 0x00000000 : d > s - 1.2 ? p.border : fill;
      putpixel(x, y, c, j.img);
    }
  }
}

// Pieces drawn with their own alpha channel: a translucent disc. The pad's
// index is a skin value, and its palette that skin's.
void PaintPad(PaintJob& j) {
  const Palette& p = j.p;
  const color_t body = j.state == 3 ? 0xFFD5D7D9 : j.state == 2 ? 0xFF1D3647 : p.toolBar;
  const color_t rim = j.state == 3 ? 0xFFB1B4B6 : p.border;
  const double c = j.w() / 2.0;
  for (int y = 0; y < j.h(); ++y)
    for (int x = 0; x < j.w(); ++x) {
      double d = std::hypot(x + 0.5 - c, y + 0.5 - c);
      color_t px = 0x00000000;
      if (d <= c - 1) px = d > c - 3 ? rim : (body & 0x00FFFFFF) | 0xC8000000;
      j.img->row(y)[x] = px;
    }
  // Cross hairs, faint.
  const color_t hair = (Lighten(body, j.state == 3 ? -30 : 30) & 0x00FFFFFF) | 0xC8000000;
  for (int k = 12; k < j.w() - 12; ++k) {
    j.img->row(j.h() / 2)[k] = hair;
    j.img->row(k)[j.w() / 2] = hair;
  }
}

void PaintBall(PaintJob& j) {
  const double c = j.w() / 2.0, r = c - 1;
  for (int y = 0; y < j.h(); ++y)
    for (int x = 0; x < j.w(); ++x) {
      double dx = x + 0.5 - c, dy = y + 0.5 - c, d = std::hypot(dx, dy);
      if (d > r + 1) {
        j.img->row(y)[x] = 0x00000000;
        continue;
      }
      // Lit from the upper left.
      double light = std::clamp(1.0 - std::hypot(dx + r / 3, dy + r / 3) / (1.6 * r), 0.0, 1.0);
      int v = static_cast<int>(70 + 150 * light);
      uint32_t a = d > r ? static_cast<uint32_t>(255 * (r + 1 - d)) : 255;
      j.img->row(y)[x] = (a << 24) | (static_cast<color_t>(v / 3) << 16) |
                         (static_cast<color_t>(v * 2 / 3) << 8) | static_cast<color_t>(v);
    }
}

void PaintTitle(PaintJob& j) {
  const Palette& p = j.p;
  FillRoundRect(j.img, 0, 6, 52, 52, 10, p.accent);
  j.Glyph(j.row.icon, 26, 32, 34, 0xFFFCFCFC);
  PutText(j.img, "Tessaly", 66, 2, 36, p.text, true);
  PutText(j.img, "关系问题管理", 68, 44, 14, p.dimText);
}

void PaintDialog(PaintJob& j, const std::string& stem) {
  const Palette& p = j.p;
  const DialogLayout d = DialogLayoutFor(stem);
  const color_t body = p.panel;
  if (d.stripHeight == 0) {
    // The unlock box is one field: it is copied as it is over the lock screen.
    FrameRoundRect(j.img, 0, 0, j.w(), j.h(), 5, p.field, p.accent);
    if (d.icon) j.Glyph(d.icon, j.w() - 16, j.h() / 2, 16, p.dimText);
    return;
  }
  FrameRoundRect(j.img, 0, 0, j.w(), j.h(), 6, body, p.border);
  // Title strip, squared off at its bottom edge.
  FillRoundRect(j.img, 1, 1, j.w() - 2, d.stripHeight, 5, p.strip);
  setfillcolor(p.strip, j.img);
  bar(1, d.stripHeight / 2, j.w() - 1, d.stripHeight, j.img);
  setfillcolor(p.border, j.img);
  bar(1, d.stripHeight, j.w() - 1, d.stripHeight + 1, j.img);
  if (j.row.caption) PutText(j.img, j.row.caption, 11, 6, 14, p.text);
  // The key clears every pixel of the colour the box is laid on; the light
  // skin's white fields share the window's white and would become holes
  // through which the board shows, so they are laid one step off it.
  const color_t field =
      (p.field & 0x00FFFFFF) == (j.under & 0x00FFFFFF) ? p.field ^ 0x00000001 : p.field;
  for (const DialogRect& f : d.fields) FrameRoundRect(j.img, f.x, f.y, f.w, f.h, 3, field, p.fieldBorder);
  for (const DialogLabel& l : d.labels) PutText(j.img, l.text, l.x, l.y, l.height, p.text);
}

void PaintGroupFrame(PaintJob& j) { FrameRoundRect(j.img, 0, 0, j.w(), j.h(), 6, j.under, j.p.border); }

void PaintEndCap(PaintJob& j) {
  const Palette& p = j.p;
  const bool left = j.row.arg == 0;
  const int x = left ? 0 : -12;
  FrameRoundRect(j.img, x, 0, j.w() + 12, j.h() + 1, 8, p.toolBar, p.edge);
}

void PaintZoomBar(PaintJob& j) {
  const Palette& p = j.p;
  setfillcolor(p.border, j.img);
  bar(0, j.h() / 2 - 1, j.w(), j.h() / 2 + 1, j.img);
  for (int x : {0, 25, j.w() - 2}) bar(x, 2, x + 2, j.h() - 2, j.img);
}

void PaintZoomThumb(PaintJob& j) { FrameRoundRect(j.img, 0, 0, j.w(), j.h(), 2, j.p.accent, Lighten(j.p.accent, -30)); }

void PaintRuler(PaintJob& j) {
  const Palette& p = j.p;
  setfillcolor(p.border, j.img);
  bar(j.w() - 1, 0, j.w(), j.h(), j.img);
  bar(0, j.h() - 1, j.w(), j.h(), j.img);
  j.Glyph("crosshairs-gps", j.w() / 2, j.h() / 2, 15, p.dimText);
}
