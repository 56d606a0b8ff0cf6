#include "board/cards/draw_order.h"

#include <utility>

#include "board/cards/case_view_tables.h"
#include "board/cases/card_saves.h"
#include "board/panels/timeline_panel.h"
#include "board/state/board_hooks.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "storage/case_grid.h"

namespace {

bool HasSlot(int32_t slot) { return slot >= 0 && slot < g_caseViewCount && slot < kCaseSlots; }

}  // namespace

void FocusCaseView(int32_t slot) {
  // A map card locked at the bottom stays there: clicks no longer raise it.
  if (!HasSlot(slot)) return;
  CCaseView* view = g_caseViews[slot];
  if (view && view->Form() == FORM_MAP && view->record->lockedBottom == kLockedAtBottom) return;
  g_cardSelected = 100;
  const int32_t formerTop = g_caseViewOrder[0];
  if (CCaseView* top = TopCaseView()) top->glowPhase = 0;
  if (view) view->glowPhase = 0;
  ShowCaseActionBar(slot + 100);
  // Move to front: the cards above the old place move down one; a card
  // already on top leaves the order as it is (i stays 0).
  int32_t carry = slot;
  int32_t i = 0;
  {
    CriticalSectionGuard guard(g_caseStoreLock);  // the autosave thread walks the order
    while (carry != g_caseViewOrder[0] && i < g_caseViewCount) {
      std::swap(carry, g_caseViewOrder[i]);
      ++i;
    }
  }
  if (view && view->record) view->BuildInfoText(view->infoText, sizeof view->infoText);
  // The card that loses the top is saved now, in its own frame, and sent
  // to the peers; a save that fails leaves it dirty for the autosave to try
  // again.
  if (i > 0 && HasSlot(formerTop)) {
    CriticalSectionGuard guard(g_caseStoreLock);
    if (CCaseView* former = g_caseViews[formerTop])
      SaveDirtyCardWithLockHeld(*former, ShownCaseRef(formerTop));
  }
  // The timeline follows the top card even when it was on top already.
  if (g_caseViewCount > 0)
    TimelineSelectCase(ShownCaseRef(g_caseViewOrder[0]));
  else
    TimelineRefresh();
}

int32_t SendCaseViewToBottom(int32_t slot) {
  if (!HasSlot(slot)) return -1;
  CriticalSectionGuard guard(g_caseStoreLock);  // the autosave thread walks the order
  int32_t k = 0;
  for (int32_t i = 0; i < g_caseViewCount; ++i)
    if (g_caseViewOrder[i] != slot) g_caseViewOrder[k++] = g_caseViewOrder[i];
  g_caseViewOrder[k] = slot;
  return slot;
}

int32_t LockCaseViewAtBottom(int32_t slot) {
  if (!HasSlot(slot) || !g_caseViews[slot]) return -1;
  CriticalSectionGuard guard(g_caseStoreLock);  // the autosave writes the record out
  SendCaseViewToBottom(slot);
  g_caseViews[slot]->record->lockedBottom = kLockedAtBottom;
  MarkCaseViewDirty(g_caseViews[slot]);
  return slot;
}

int32_t UnlockCaseViewFromBottom(int32_t slot) {
  if (!HasSlot(slot) || !g_caseViews[slot]) return -1;
  CriticalSectionGuard guard(g_caseStoreLock);
  g_caseViews[slot]->record->lockedBottom = 0;
  MarkCaseViewDirty(g_caseViews[slot]);
  return slot;
}
