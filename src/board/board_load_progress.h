// Board-load progress: the gate between a board switch and everything that
// must stand aside while the shown board is replaced (input, board drawing,
// applying case changes, the autosave).
//
// 0 a switch starts; 5 the old board is saved and freed; 25 the new board's
// records are read; 50 up to 100 the frame loop creates the card views,
// g_cardLoadStep per card; 100 the board is complete.
#pragma once

#include <atomic>

#include "platform/threads.h"
#include "storage/node_ref.h"

// Written only under g_boardLoadProgressLock (SetBoardLoadProgress or
// AddBoardLoadProgress), read without it.
extern std::atomic<float> g_boardLoadProgress;
extern CriticalSection g_boardLoadProgressLock;

// Progress added per card view the frame loop creates: 49 / the number of
// cases of the board being loaded. Written by the board-load thread before
// it raises the progress to 50.
extern std::atomic<float> g_cardLoadStep;

// Kind 0, frame and board of the board being loaded; its slot field counts
// the card views the frame loop has created so far. Written by the
// board-load thread before the progress reaches 50, then by the frame loop.
extern NodeRef g_loadingBoardRef;

void SetBoardLoadProgress(float value);
void AddBoardLoadProgress(float delta);
