/*
 * Holds the shown board's card tables and small accessors over them. Slot and count checks make
 * each accessor return null or false instead of indexing out of range. MarkCaseViewDirty sets only
 * the record-dirty bit, and only under g_caseStoreLock.
 */
#include "board/cards/case_view_tables.h"

#include "storage/case_grid.h"

CCaseView* g_caseViews[kCaseSlots] = {};
int32_t g_caseViewCount = 0;
int32_t g_caseViewOrder[kCaseViewOrderSize] = {};
CaseViewRect g_caseViewRects[kCaseSlots] = {};

void ClearCaseViewRects() {
  for (CaseViewRect& r : g_caseViewRects) r = CaseViewRect{};
}

CCaseView* TopCaseView() {
  if (g_caseViewCount <= 0) return nullptr;
  int32_t slot = g_caseViewOrder[0];
  // A stale or unset order entry gives null rather than an out-of-range read.
  if (slot < 0 || slot >= kCaseSlots) return nullptr;
  return g_caseViews[slot];
}

void MarkCaseViewDirty(CCaseView* view) {
  if (!view) return;
  CriticalSectionGuard guard(g_caseStoreLock);
  view->body.dirty |= kBodyDirtyRecord;
}

bool InsideRect(const CaseViewRect& rect, int32_t px, int32_t py) {
  return px > rect.x0 && px < rect.x1 && py > rect.y0 && py < rect.y1;
}

CCaseView* CaseViewAt(int slot) { return slot >= 0 && slot < kCaseSlots ? g_caseViews[slot] : nullptr; }

bool InsideCaseViewRect(int slot, int32_t px, int32_t py) {
  return slot >= 0 && slot < kCaseSlots && InsideRect(g_caseViewRects[slot], px, py);
}
