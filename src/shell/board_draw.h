// The cards of the shown board and their lines, and the per-frame step that
// creates the card views of a board still loading.
#pragma once

// The cards with their pulses, lines and (with Ctrl over a card) its
// connectors; only while the board is complete and has cards.
void DrawBoard(int ctrl);

// While 50 <= progress < 100: up to five card views a frame, then the
// finishing step at 100.
void CreatePendingCardViews();
