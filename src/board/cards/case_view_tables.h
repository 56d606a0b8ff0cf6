// The card tables of the shown board: the views by slot, their count, the
// drawing order and the hit rectangles. Written under g_caseStoreLock by the
// board views and the case operations on the main thread (and by the
// board-load thread while input waits); read by the frame loop and the
// autosave thread.
#pragma once

#include <cstdint>

#include "board/cards/case_view.h"

inline constexpr int kCaseViewOrderSize = 112;

// View of case slot i of the shown board, or null.
extern CCaseView* g_caseViews[kCaseSlots];
// Number of cards of the shown board.
extern int32_t g_caseViewCount;
// Slots in drawing order; entry 0 is the top card, drawn last.
extern int32_t g_caseViewOrder[kCaseViewOrderSize];
// Per slot the hit rectangle, tested strictly inside.
extern CaseViewRect g_caseViewRects[kCaseSlots];
// Every hit rectangle empty: no card can be hit.
void ClearCaseViewRects();

// The card on top (order entry 0), or null without cards.
CCaseView* TopCaseView();
// The view of case slot `slot`, or null (no view, or no such slot).
CCaseView* CaseViewAt(int slot);
// True when (px, py) lies strictly inside the hit rectangle of `slot`.
bool InsideCaseViewRect(int slot, int32_t px, int32_t py);
// The cards in drawing order from the top one down: f(slot, view) for each
// slot that has a view, until f returns false.
template <class F>
void ForEachCaseViewInOrder(F&& f) {
  for (int i = 0; i < g_caseViewCount && i < kCaseViewOrderSize; ++i) {
    const int slot = g_caseViewOrder[i];
    CCaseView* view = CaseViewAt(slot);
    if (view && !f(slot, *view)) return;
  }
}
// Sets the card's dirty flag under g_caseStoreLock (the autosave saves it).
void MarkCaseViewDirty(CCaseView* view);
// True when (px, py) lies strictly inside the rectangle.
bool InsideRect(const CaseViewRect& rect, int32_t px, int32_t py);
