/*
 * Per-skin colours of the grid, axes and rulers, and the drawing of the grid and origin axes onto
 * the current target. Each colour getter indexes its table by SkinColumn(skin). DrawBoardGrid
 * reads the window size, the top bar height, the board origin and zoom, and draws each part only
 * while its option switch is on.
 */
#include "shell/view/board_grid.h"

#include <algorithm>

#include "board/panels/panel_stack.h"
#include "board/state/app_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "shell/view/skin.h"
#include "storage/product_config.h"

namespace {

// One entry per skin column, kept in column order across all four tables.
constexpr color_t kGridLines[kSkinCount] = {0xFF898974, 0xFFA8A89F, 0xFF36464E, 0xFFE4E5E6};
constexpr color_t kGridAxes[kSkinCount] = {0xFF7C7865, 0xFF9D9991, 0xFF405058, 0xFFBCBDBE};
constexpr color_t kRulerBackground[kSkinCount] = {0xFF797A6A, 0xFF90908C, 0xFF20323A,
                                                  0xFFF0F1F2};
constexpr color_t kRulerTicks[kSkinCount] = {0xFFAFAF9B, 0xFFAFAFAF, 0xFF4F83AB, 0xFF9E9FA0};

}  // namespace

color_t GridLineColour(int skin) { return kGridLines[SkinColumn(skin)]; }
color_t GridAxesColour(int skin) { return kGridAxes[SkinColumn(skin)]; }
color_t RulerBackgroundColour(int skin) { return kRulerBackground[SkinColumn(skin)]; }
color_t RulerTickColour(int skin) { return kRulerTicks[SkinColumn(skin)]; }

void DrawBoardGrid() {
  // The font stays set on the target after the call, and the "[0, 0]" label below uses it.
  setfont(-13, 0, "微软雅黑");
  const int skin = CurrentSkinColumn();
  const int width = g_window.width, height = g_window.height, top = g_topBarHeight;
  const int originX = g_boardView.originX, originY = g_boardView.originY;
  if (IsOptionOn(OptionSwitch::GRID_AND_RULER)) {
    const float zoom = g_boardZoom;
    // A zoom of 2 gives a spacing of 50 and a zoom of 0.5 gives 200, with 1 as the floor. For
    // lines, width/100 is integer-divided before the zoom: width 1200 at zoom 2 gives 24+1 = 25
    // lines, and 25*50 covers 1250 pixels.
    const int spacing = std::max(1, static_cast<int>(100 / zoom));
    const int lines = std::max(static_cast<int>(static_cast<float>(width / 100) * zoom),
                               static_cast<int>(static_cast<float>(height / 100) * zoom)) +
                      1;
    // Remainders keep the origin's sign, so a negative origin starts left of 0.
    int x = originX % spacing;
    // Horizontal lines start below the top bar, offset by the same remainder rule.
    int y = top + originY % spacing;
    setcolor(GridLineColour(skin));
    // Each pass draws one horizontal and one vertical line, so both directions get the same count.
    for (int i = 0; i < lines; ++i) {
      line(0, y, width, y);
      line(x, top, x, height);
      x += spacing;
      y += spacing;
    }
  }
  // The axes are drawn independently of the grid option, through the origin shifted down by the
  // top bar.
  if (IsOptionOn(OptionSwitch::GLOBAL_COORDINATES)) {
    setcolor(GridAxesColour(skin));
    line(0, originY + top, width, originY + top);
    line(originX, top, originX, height);
    outtextxy(originX + 3, originY + top, "[0, 0]");
  }
}
