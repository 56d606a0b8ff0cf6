#include "shell/view/arrange_cards.h"

#include <algorithm>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_hooks.h"
#include "board/state/board_load_progress.h"
#include "board/state/view_state.h"
#include "shell/bars/case_action_bar.h"
#include "shell/commands/command_targets.h"
#include "shell/view/main_view.h"
#include "storage/capacities.h"

namespace {

constexpr int kRowHeight = 32;

struct Origin {
  int32_t left, top;
};

// Right of the board manager and a little below its top.
Origin ArrangeOrigin() {
  int32_t x = 0, y = 0, width = 0;
  BoardManagerPlace(&x, &y, &width);
  return {x + width + 100, y + 50};
}

bool CanArrange() { return g_caseViewCount > 0 && g_boardLoadProgress >= 100.0f; }

// The card in its title form at (x, y), its navigator dot following.
void Place(CCaseView& card, int32_t x, int32_t y) {
  // A card already in its title form is not switched (and saved and told
  // to the peers) again: arranging twice writes nothing new.
  if (card.Form() != FORM_TITLE) card.SwitchToTitle();
  card.MoveBy(x - card.x, y - card.y);
  card.navDotX = static_cast<int32_t>(static_cast<float>(card.x - g_boardView.originX + 3775) /
                                      kNavigatorScaleX);
  card.navDotY = static_cast<int32_t>(static_cast<float>(card.y - g_boardView.originY + 2105) /
                                      kNavigatorScaleY);
}

CCaseView* CardInDrawOrder(int i) {
  const int slot = g_caseViewOrder[i];
  return slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
}

void Finish() {
  if (g_caseViewCount > 0) ShowCaseActionBar(kRegionCardBase + g_caseViewOrder[0]);
  if (g_mainView) g_mainView->PanBoard(0, 0);
}

}  // namespace

void ArrangeCards(int32_t spacing) {
  if (!CanArrange()) return;
  const Origin o = ArrangeOrigin();
  const int count = std::min(g_caseViewCount, kCaseSlots);
  const int columns = count > 40 ? 8 : 4;
  int next = 0;
  int32_t y = o.top;
  // Full rows, then the remainder in a last row.
  while (next < count) {
    int32_t x = o.left;
    const int inRow = std::min(columns, count - next);
    for (int i = 0; i < inRow; ++i, ++next) {
      CCaseView* card = CardInDrawOrder(next);
      if (!card) continue;
      Place(*card, x, y);
      x += card->titleWidth + spacing + 2;
    }
    y += spacing + kRowHeight;
  }
  Finish();
  RefreshNavigator();
}

void ArrangeCardsByStatus() {
  if (!CanArrange()) return;
  const Origin o = ArrangeOrigin();
  // Sized for a whole board: every card of it may share one status.
  CCaseView* groups[4][kCaseSlots];
  int sizes[4] = {};
  const int count = std::min(g_caseViewCount, kCaseSlots);
  for (int i = 0; i < count; ++i) {
    CCaseView* card = CardInDrawOrder(i);
    if (!card || !card->record) continue;
    const int status = card->record->status;
    if (status < 0 || status > 3) continue;
    groups[status][sizes[status]++] = card;
  }
  auto height = [&](int g) {
    return kRowHeight * (sizes[g] / 4) + (sizes[g] % 4 != 0 ? 40 : 0);
  };
  // Lays group g out from (left, top); its width (largest row end - L).
  auto layout = [&](int g, int32_t left, int32_t top) {
    int32_t widest = 0;
    int32_t y = top;
    for (int i = 0; i < sizes[g];) {
      int32_t x = left;
      for (int c = 0; c < 4 && i < sizes[g]; ++c, ++i) {
        Place(*groups[g][i], x, y);
        x += groups[g][i]->titleWidth + 2;
      }
      widest = std::max(widest, x - o.left);
      y += kRowHeight;
    }
    return widest;
  };
  const int32_t width0 = layout(0, o.left, o.top);
  layout(1, o.left + 50 + width0, o.top);
  const int32_t width2 = layout(2, o.left, o.top + height(0) + kRowHeight);
  layout(3, o.left + 50 + std::max(width0, width2), o.top + height(1) + kRowHeight);
  Finish();
}

void ArrangeCardsByKey(int which) {
  if (which == 0) ArrangeCards(0);
  else if (which == 1) ArrangeCards(20);
  else if (which == 2) ArrangeCardsByStatus();
}
