// A card's colour scheme: the record's value (kept as given; its row is the
// value modulo 10) with the card's copy of the scheme's text colours, and
// the change of scheme on a card of the shown board.
#pragma once

#include <cstdint>

#include "board/cards/case_view.h"

// The card's scheme field and its three scheme colours for `scheme`.
void TakeColourScheme(CCaseView& card, uint16_t scheme);

// Gives the card in `slot` the scheme and repaints its frame and page; the
// card is marked dirty, so the autosave stores the record. kCaseViewRefused
// when the slot holds no card.
CaseViewResult SetCaseColourScheme(int32_t slot, uint16_t scheme);
