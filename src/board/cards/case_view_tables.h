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

// The card on top (order entry 0), or null without cards.
CCaseView* TopCaseView();
// Sets the card's dirty flag under g_caseStoreLock (the autosave saves it).
void MarkCaseViewDirty(CCaseView* view);
// True when (px, py) lies strictly inside the rectangle.
bool InsideRect(const CaseViewRect& rect, int32_t px, int32_t py);
