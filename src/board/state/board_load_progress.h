// The board-load progress: the gate between a board switch and everything
// that must not touch the cards while they are replaced (input, board
// drawing, the autosave, applying peers' case changes).
#pragma once

#include <atomic>

#include "platform/threads.h"
#include "storage/node_ref.h"

// 0..100; 100 = the shown board is complete. Written only through
// SetBoardLoadProgress, read without the lock.
extern std::atomic<float> g_boardLoadProgress;
extern CriticalSection g_boardLoadProgressLock;

// Every writer of the progress does exactly this.
void SetBoardLoadProgress(float value);
// The progress has reached 100: the cards may be touched.
bool BoardLoadComplete();
// Adds to the progress under its lock (the frame loop's card creation).
void AddBoardLoadProgress(float step);

// Progress added per card view the frame loop creates: 49 / case count.
extern std::atomic<float> g_cardLoadStep;
// Kind 0, frame and board of the board being loaded; its slot field counts
// the card views the frame loop has created so far. Main thread and the
// board-load thread, one after the other.
extern NodeRef g_loadingBoardRef;
