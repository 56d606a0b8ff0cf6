// Switching the shown board: within the frame through the board-load
// thread, to another frame synchronously on the caller's thread.
#pragma once

#include <cstdint>

#include "storage/node_ref.h"

struct InputState;

// Arms the case jump to the location and makes its (frame, board) shown;
// nothing at all while a board loads. The explorer, when open, closes
// over the main view's input.
void SwitchBoard(InputState& input, const NodeRef& ref);

// The board-load thread's body: unloads the shown board of the current
// frame and reads the records of board `board`; returns 0. The caller has
// set the progress to 0.
int32_t BoardLoadThread(int32_t board);
// Starts BoardLoadThread on a thread of its own (progress already 0).
void StartBoardLoadThread(int32_t board);

// The synchronous switch to frame `frame`, whose chosen board is
// g_boardOfFrame[frame]; returns 0.
int32_t SwitchFrameSync(int32_t frame);

// The load half of a switch: reads the records of (frame, board), makes it
// the frame's shown board and leaves the progress at 50 for the frame loop
// to create the cards, or at 100 for an empty board. On the board-load
// thread (onWorker) only the reading happens there: showing the board (its
// origin, count and index, the progress, an empty board's finish) is
// posted to the main thread.
void LoadShownBoardRecords(int32_t frame, int32_t board, bool refreshTimeline,
                           bool onWorker = false);
