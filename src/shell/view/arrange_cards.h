// Auto-arrange: every card of the shown board switched to its title form and
// lined up right of the board manager, in compact or spaced rows or in four
// groups by status (commands 99, 100, 101 and Ctrl+1, Ctrl+2, Ctrl+3).
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

// Rows of 4 cards (8 above 40 cards), `spacing` pixels between cards and
// between rows besides the 2 and 32 of the compact rows.
void ArrangeCards(int32_t spacing);
// Four groups by CaseStatus 0..3, four cards a row.
void ArrangeCardsByStatus();
// Ctrl+1, Ctrl+2, Ctrl+3: 0 compact, 1 spaced by 20, 2 by status.
void ArrangeCardsByKey(int which);
