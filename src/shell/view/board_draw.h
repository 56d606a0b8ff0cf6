// The cards of the shown board and their lines, and the per-frame step that
// creates the card views of a board still loading.
#pragma once

#include <cstdint>

#include "board/state/input_state.h"

// The cards with their pulses, lines and (with Ctrl over a card) its
// connectors; only while the board is complete and has cards. Map cards
// lie beneath the others.
void DrawBoard(const InputState& input, int ctrl);

// While 50 <= progress < 100: up to five steps a frame, each creating one
// card view, the last making the board complete (progress 100, focus,
// links, pages, timeline).
void CreatePendingCardViews(InputState& input);
