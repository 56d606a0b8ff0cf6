// The shown board as the main view sets it up, lays it out and leaves it.
#pragma once

// Frame 0 shows the board stored in the header (when that is a live board
// of frame 0, else board 0); the other frames start at board 0.
void ResetCurrentBoard();
// Loads the card views of the shown board and applies the pan bounds.
class CMainView;
void LoadShownBoard(CMainView& view);
// Into the header: frame 0's board and the exit marks, saved; then the
// shown board's views are unloaded (origin and card positions written back).
void SaveBoardStateToHeader();
// Every card, bottom to top, rebuilds its frame and page for a new skin.
void RebuildCardFrames();
