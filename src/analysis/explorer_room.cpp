#include "analysis/explorer_room.h"

#include <algorithm>

#include "board/panels/panel_stack.h"
#include "board/state/shown_board.h"

namespace {

// The panel's rectangle when it is open, drawn and meets rows [top, bottom).
bool Covers(int32_t id, int32_t top, int32_t bottom, PanelRecord* r) {
  if (FindOpenPanel(id) < 0) return false;
  // The board manager is drawn only while the first frame is shown.
  if (id == BOARD_MANAGER && g_currentFrame != 0) return false;
  *r = g_panelTable[id];
  return r->x0 < r->x1 && r->y0 < bottom && top < r->y1;
}

}  // namespace

ExplorerSpan FreeColumns(int32_t width, int32_t top, int32_t bottom) {
  ExplorerSpan span{0, width};
  PanelRecord r{};
  if (Covers(BOARD_MANAGER, top, bottom, &r)) span.left = std::clamp(r.x1, 0, width);
  if (Covers(RIGHT_BAR, top, bottom, &r)) span.right = std::clamp(r.x0, span.left, width);
  return span;
}
