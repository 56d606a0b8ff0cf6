// Which board is shown: the current frame and the board chosen in each
// frame. A case or board is on the shown board only when both its frame and
// its board index match, so that a change in one frame never reaches the
// cards of another.
#pragma once

#include <cstdint>

#include "storage/node_ref.h"

inline constexpr int kShownFrames = 20;

// The frame whose board is shown; changed only by the frame switch.
extern int32_t g_currentFrame;
// The board shown in each frame; the shown board is
// g_boardOfFrame[g_currentFrame].
extern int32_t g_boardOfFrame[kShownFrames];

// Frame 0 shown, board 0 chosen in every frame: the choice before any
// workspace is shown.
void ResetShownBoard();

// The shown board of the current frame.
int32_t ShownBoard();
// True when (frame, board) is the shown board.
bool IsShownBoard(int32_t frame, int32_t board);
// The location of case `slot` of the shown board.
NodeRef ShownCaseRef(int32_t slot);
