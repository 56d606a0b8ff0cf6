// Panning the board: the origin moves within its bounds and the unpinned
// cards move with it by the delta actually applied.
#include "board/cards/case_view_tables.h"
#include "board/state/app_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "shell/bars/case_action_bar.h"
#include "shell/view/board_pan.h"
#include "shell/view/main_view.h"
#include "storage/case_grid.h"

int ClampPanOrigin(int origin, int delta, int windowSide, int bound) {
  const int wanted = origin + delta;
  if (wanted >= bound) return bound;
  if (wanted <= windowSide - bound) return windowSide - bound;
  return wanted;
}

void CMainView::PanBoard(int dx, int dy) {
  const int x = ClampPanOrigin(g_boardView.originX, dx, g_window.width, kPanBoundX);
  const int y = ClampPanOrigin(g_boardView.originY, dy, g_window.height, kPanBoundY);
  const int appliedX = x - g_boardView.originX;
  const int appliedY = y - g_boardView.originY;
  // A save on another thread reads a card's board position from the origin
  // and the card's screen position, under the store's lock: it sees the
  // board before the pan or after it, never the origin moved without the
  // cards.
  CriticalSectionGuard guard(g_caseStoreLock);
  g_boardView.originX = x;
  g_boardView.originY = y;
  MoveUnpinnedCards(appliedX, appliedY);
}

void MoveUnpinnedCards(int dx, int dy) {
  for (int i = 0; i < g_caseViewCount && i < kCaseSlots; ++i) {
    CCaseView* view = g_caseViews[i];
    if (!view || !view->record || view->record->pinned != 0) continue;
    view->MoveByForm(dx, dy);
  }
  // The strip is only placed again: it stays hidden when hidden and keeps
  // the card it belongs to, whose node the tool bar acts on.
  CCaseView* front = TopCaseView();
  if (front && front->record && front->record->pinned == 0) PlaceCaseActionBar();
}
