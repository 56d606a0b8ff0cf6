// The cards of the shown board as the hit test, the raise rule and the
// focus see them.
#pragma once

// Number of card views of the shown board.
int ShownCardCount();
// Slot of the front card (first in the drawing order), or -1.
int FrontCardSlot();
// Slot of the first card, front first, whose rectangle strictly contains
// the point, or -1. With shownStatusesOnly, cards hidden by the status
// filter are passed over.
int ShownCardAt(int x, int y, bool shownStatusesOnly);
// Brings the card to the front of the drawing order.
void BringCardToFront(int slot);
// Collects the card's referencing problems and element references again.
void RecollectCardReferences(int slot);
// The watch pulse restarts on the (new) front card.
void RestartWatchPulse();
