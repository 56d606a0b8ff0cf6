// Panning the board: the origin moves within its bounds and the unpinned
// cards move with it by the delta actually applied.
#include "board/state/app_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "shell/view/board_pan.h"
#include "shell/view/main_view.h"

int ClampPanOrigin(int origin, int delta, int windowSide, int bound) {
  const int wanted = origin + delta;
  if (wanted >= bound) return bound;
  if (wanted <= windowSide - bound) return windowSide - bound;
  return wanted;
}

void CMainView::PanBoard(int dx, int dy) {
  const int x = ClampPanOrigin(g_boardView.originX, dx, g_windowWidth, kPanBoundX);
  const int y = ClampPanOrigin(g_boardView.originY, dy, g_windowHeight, kPanBoundY);
  const int appliedX = x - g_boardView.originX;
  const int appliedY = y - g_boardView.originY;
  g_boardView.originX = x;
  g_boardView.originY = y;
  MoveUnpinnedCards(appliedX, appliedY);
}
