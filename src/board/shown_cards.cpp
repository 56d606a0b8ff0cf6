/*
 * Reports no shown cards: a count of zero, slots of -1, actions that do nothing.
 */
#include "board/shown_cards.h"

int ShownCardCount() { return 0; }
int FrontCardSlot() { return -1; }
int ShownCardAt(int, int, bool) { return -1; }
void BringCardToFront(int) {}
void RecollectCardReferences(int) {}
void RestartWatchPulse() {}
