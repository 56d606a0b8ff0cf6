/*
 * Reads the card-view tables of the shown board: the drawing order in g_caseViewOrder, front
 * first, the views in g_caseViews with their rectangles, and the status filter switches.
 */
#include "board/cards/shown_cards.h"

#include "board/cards/card_reference_lines.h"
#include "board/cards/case_view_tables.h"
#include "board/state/view_state.h"

uint8_t g_statusFilter[4] = {1, 1, 1, 1};

void ShowEveryStatus() {
  for (uint8_t& on : g_statusFilter) on = 1;
}

namespace {

// A slot number outside 0 to kCaseSlots-1 in the order gives null instead of indexing past the
// table.
CCaseView* CardAtOrder(int i) {
  const int slot = g_caseViewOrder[i];
  return slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr;
}

}  // namespace

bool StatusShown(int status) { return status < 0 || status > 3 || g_statusFilter[status] != 0; }

int ShownCardCount() { return g_caseViewCount; }

int FrontCardSlot() {
  if (g_caseViewCount <= 0) return -1;
  return CardAtOrder(0) ? g_caseViewOrder[0] : -1;
}

// Walks from front to back, also bounded by the order table's size, and skips empty views and
// views with no record.
int ShownCardAt(int x, int y, bool shownStatusesOnly) {
  for (int i = 0; i < g_caseViewCount && i < kCaseViewOrderSize; ++i) {
    CCaseView* view = CardAtOrder(i);
    if (!view || !view->record) continue;
    if (shownStatusesOnly && !StatusShown(view->record->status)) continue;
    if (InsideRect(g_caseViewRects[view->Slot()], x, y)) return view->Slot();
  }
  return -1;
}

void RecollectCardReferences(int slot) {
  if (slot < 0 || slot >= kCaseSlots || !g_caseViews[slot]) return;
  CollectReferencingProblems(*g_caseViews[slot]);
  CollectElementRefs(*g_caseViews[slot]);
}

void RestartWatchPulse() { g_pulseOwner = -1; }
