// The cards of the shown board as the hit test, the raise rule and the
// focus see them, and the status filter that hides cards by status.
#pragma once

#include <cstdint>

// One switch per CaseStatus: 1 while cards of that status are shown. The
// navigator's filter sets them; all on until then.
extern uint8_t g_statusFilter[4];
// Every switch on: no status hidden.
void ShowEveryStatus();

// True when the status filter shows cards of this status (a status outside
// 0..3 is shown).
bool StatusShown(int status);

// Number of card views of the shown board.
int ShownCardCount();
// Slot of the front card (first in the drawing order), or -1.
int FrontCardSlot();
// Slot of the first card, front first, whose rectangle strictly contains
// the point, or -1. With shownStatusesOnly, cards hidden by the status
// filter are passed over.
int ShownCardAt(int x, int y, bool shownStatusesOnly);
// Collects the card's referencing problems and element references again
// (the card reads them from the floating labels and the right bar).
void RecollectCardReferences(int slot);
// The watch pulse restarts on the (new) front card.
void RestartWatchPulse();
