// The rulers along the top and left edges: two long images built once per
// skin and zoom, drawn at the board origin.
#include <algorithm>
#include <cstdio>
#include <string>

#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/explorer_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "shell/view/board_grid.h"
#include "shell/view/main_view.h"
#include "shell/view/skin.h"
#include "storage/product_config.h"

namespace {

constexpr int kThickness = 25;
constexpr int kHorizontalLength = 7780;
constexpr int kVerticalLength = 4320;
constexpr int kHorizontalZero = 3840;
constexpr int kVerticalZero = 2160;
constexpr int kHorizontalLimit = 3800;  // last labelled value either way
constexpr int kVerticalLimit = 2100;
// Where the rulers lie on the window: below the top bar and the tool bar.
constexpr int kRulerTop = 130;
constexpr int kShortTicks[] = {10, 20, 30, 40, 60, 70, 80, 90};
constexpr int kLongTick = 50;

PIMAGE NewRuler(int width, int height, int skin) {
  PIMAGE image = newimage(width, height);
  setfillcolor(RulerBackgroundColour(skin), image);
  bar(0, 0, width, height, image);
  setbkmode(TRANSPARENT, image);
  setcolor(RulerTickColour(skin), image);
  setfont(13, 0, "Tahoma", image);
  return image;
}

// A mark at y going down (direction 1) or up (-1), its ticks on the side
// the direction points to, and its value written one character every 12
// pixels.
void VerticalMark(PIMAGE ruler, int y, int direction, int value, bool label) {
  line(kThickness, y, -1, y, ruler);
  for (int t : kShortTicks) line(kThickness, y + direction * t, 20, y + direction * t, ruler);
  line(kThickness, y + direction * kLongTick, 15, y + direction * kLongTick, ruler);
  if (!label) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  for (int i = 0; text[i]; ++i) {
    char one[2] = {text[i], 0};
    outtextxy(6, y + 4 + 12 * i, one, ruler);
  }
}

void HorizontalMark(PIMAGE ruler, int x, int direction, int value) {
  line(x, kThickness, x, -1, ruler);
  for (int t : kShortTicks) line(x + direction * t, kThickness, x + direction * t, 20, ruler);
  line(x + direction * kLongTick, kThickness, x + direction * kLongTick, 15, ruler);
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  outtextxy(x + 6, 4, text, ruler);
}

}  // namespace

void CMainView::BuildRulers() {
  FreeImage(&rulerH);
  FreeImage(&rulerV);
  FreeImage(&rulerCorner);
  const int skin = CurrentSkinColumn();
  LoadSkinImage(&rulerCorner, SkinImageName(skin, "RULER_MIDDLE"));
  // Ticks stay 10 pixels apart; only the labelled marks follow the zoom.
  const int step = std::max(1, static_cast<int>(100 / g_boardZoom));

  rulerV = NewRuler(kThickness, kVerticalLength, skin);
  for (int value = 0, y = kVerticalZero; value <= kVerticalLimit; value += 100, y += step)
    VerticalMark(rulerV, y, 1, value, true);
  for (int value = 0, y = kVerticalZero; value >= -kVerticalLimit; value -= 100, y -= step)
    VerticalMark(rulerV, y, -1, value, value != 0);

  rulerH = NewRuler(kHorizontalLength, kThickness, skin);
  for (int value = 0, x = kHorizontalZero; value <= kHorizontalLimit; value += 100, x += step)
    HorizontalMark(rulerH, x, 1, value);
  for (int value = 0, x = kHorizontalZero; value >= -kHorizontalLimit; value -= 100, x -= step)
    HorizontalMark(rulerH, x, -1, value);
}

void CMainView::DrawRulers() {
  if (ExplorerIsOpen() || !IsOptionOn(OptionSwitch::GRID_AND_RULER)) return;
  putimage(g_boardView.originX - kHorizontalZero, kRulerTop, rulerH);
  setviewport(0, kRulerTop, kThickness, g_window.height);
  // Puts the zero mark at screen y = origin y + 30.
  putimage(0, g_boardView.originY - kVerticalZero - 100, rulerV);
  setviewport(0, 0, g_window.width, g_window.height);
  putimage(0, kRulerTop, rulerCorner);
  if (CurrentSkinColumn() == SKIN_WHITE) {
    setcolor(0xFFD0D1D2);
    line(kThickness, kRulerTop + kThickness, g_window.width, kRulerTop + kThickness);
    line(kThickness, kRulerTop + kThickness, kThickness, g_window.height);
  }
}
