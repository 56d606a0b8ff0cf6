#include "res/generator/paint_job.h"

#include <algorithm>
#include <cmath>

#include "platform/draw.h"
#include "res/generator/shapes.h"

// Title-form caps of a status: pieces 0 and 1 edge the colour-box style
// (a status-coloured bracket), 2 and 3 round off the filled style.
void PaintStatusCap(PaintJob& j) {
  const int status = j.row.arg;
  const bool left = j.state % 2 == 0, filled = j.state >= 2;
  color_t c = StatusColour(status);
  if (filled && !j.p.dark) {
    static constexpr color_t kLightFill[] = {0xFF83837C, 0xFF22B14C, 0xFFB7001B, 0xFFE8DC00};
    c = kLightFill[status];
  }
  const int w = j.w(), h = j.h();
  // A rounded half-capsule: the box reaches the far side so that only the
  // outer corners are rounded. The bracket's inside is the window colour,
  // which is keyed out: the title shows through.
  const int boxX = left ? 0 : -w;
  FillRoundRect(j.img, boxX, 0, 2 * w, h, w, c);
  if (!filled) FillRoundRect(j.img, left ? 2 : -w, 2, 2 * w - 2, h - 4, w - 2, j.under);
}

void PaintStatusDot(PaintJob& j) {
  const int status = j.row.arg + j.state;
  const double c = j.w() / 2.0, r = j.w() / 2.0;
  if (status == 4) {
    static constexpr int kOrder[] = {1, 3, 2, 0};
    for (int y = 0; y < j.h(); ++y)
      for (int x = 0; x < j.w(); ++x) {
        double dx = x + 0.5 - c, dy = y + 0.5 - c;
        if (std::hypot(dx, dy) > r) continue;
        int q = (dy < 0 ? 0 : 2) + (dx < 0 ? 0 : 1);
        putpixel(x, y, StatusColour(kOrder[q]), j.img);
      }
    return;
  }
  if (status == 5) {
    FillDisc(j.img, c, c, r, 0xFF00A2E8);
    return;
  }
  FillDisc(j.img, c, c, r, Lighten(StatusColour(status), -40));
  FillDisc(j.img, c, c, r - 1, StatusColour(status));
  if (j.w() >= 10) FillDisc(j.img, c - r / 3, c - r / 3, r / 4, Lighten(StatusColour(status), 70));
}

void PaintStatusRing(PaintJob& j) {
  static constexpr color_t kRing[] = {0xFFC8C8C8, 0xFF22B14C, 0xFFB9001C,
                                      0xFFC4BA00, 0xFF1E84D2, 0xFF323232};
  const double c = j.w() / 2.0;
  FillRing(j.img, c, c, c, 2.2, kRing[std::clamp<int>(j.row.arg, 0, 5)]);
}

void PaintBadge(PaintJob& j) {
  if (j.row.arg == 0) {
    FillDisc(j.img, j.w() / 2.0, j.h() / 2.0, j.w() / 2.0, 0xFFE0303A);
    return;
  }
  FillRoundRect(j.img, 0, 0, j.w(), j.h(), j.h() / 2, 0xFFFCFCFC);
  FillRoundRect(j.img, 1, 1, j.w() - 2, j.h() - 2, j.h() / 2 - 1, 0xFFE0303A);
}

void PaintFilterSwitch(PaintJob& j) {
  const color_t c = StatusColour(j.row.arg);
  const double m = j.w() / 2.0;
  if (j.state == 1) {
    FillDisc(j.img, m, m, m - 3, c);
    j.Glyph("check", static_cast<int>(m), static_cast<int>(m), 20, 0xFFFCFCFC);
  } else {
    FillRing(j.img, m, m, m - 3, 2.5, Lighten(c, j.p.dark ? -30 : 20));
  }
}

// Three rows of dots along the bottom-right diagonal.
void PaintGrip(PaintJob& j) {
  setfillcolor(j.row.tone == Tone::None ? 0xFF8C8C8C : j.p.dimText, j.img);
  const int n = j.w();
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i <= k; ++i) {
      int x = n - 3 - 4 * (k - i), y = n - 3 - 4 * i;
      bar(x, y, x + 2, y + 2, j.img);
    }
  }
}

void PaintStars(PaintJob& j) {
  const int n = j.state + 1, step = j.w() / 5;
  for (int k = 0; k < 5; ++k) {
    bool filled = k < n;
    j.Glyph(filled ? "star" : "star-outline", k * step + step / 2, j.h() / 2, j.h() + 1,
            filled ? 0xFFE8B400 : 0xFF8A8A8A);
  }
}

void PaintNexus(PaintJob& j) {
  const bool close = j.row.arg == 1;
  const color_t c = close ? 0xFF00A2E8 : 0xFF9A9A9A;
  FillDisc(j.img, 2.5, 6, 2.5, c);
  FillDisc(j.img, 9.5, 6, 2.5, c);
  setfillcolor(c, j.img);
  if (close) {
    bar(3, 5, 10, 7, j.img);
  } else {
    for (int x = 4; x < 9; x += 2) bar(x, 5, x + 1, 7, j.img);
  }
}

void PaintWaitDot(PaintJob& j) {
  static constexpr int kLift[] = {0, -50, -95};
  setfillcolor(Lighten(j.p.accent, kLift[j.state % 3]), j.img);
  bar(0, 0, j.w(), j.h(), j.img);
}

void PaintMarker(PaintJob& j) {
  const Palette& p = j.p;
  const double w = j.w(), h = j.h();
  // The bar and element markers are blended with a constant alpha, which
  // would darken clear pixels: they fill their whole box.
  switch (j.row.arg) {
    case 0:  // the sentry date on its window bar: a notch pointing down
      FrameRoundRect(j.img, 0, 0, j.w(), j.h(), 0, p.accent, Lighten(p.accent, p.dark ? 60 : -40));
      FillTriangle(j.img, 2, 3, w - 2, 3, w / 2, h - 2, Lighten(p.accent, p.dark ? 90 : 120));
      break;
    case 1:  // beside the element row
      FrameRoundRect(j.img, 0, 0, j.w(), j.h(), 0, p.accent, Lighten(p.accent, p.dark ? 60 : -40));
      break;
    default:  // a pin head
      FillDisc(j.img, w / 2, h / 2, w / 2, 0xFFFCFCFC);
      FillDisc(j.img, w / 2, h / 2, w / 2 - 1, 0xFFD0202E);
      FillDisc(j.img, w / 2, h / 2, 1.5, 0xFFFCFCFC);
      break;
  }
}

void PaintIcon(PaintJob& j) {
  j.Glyph(j.row.icon, j.w() / 2, j.h() / 2, std::min({j.w(), j.h(), 20}), RoleColour(j.row.arg, j.p));
}
