/*
 * Keeps the shown board's load progress, 100 when no load runs.
 */
#include "board/state/board_load_progress.h"

std::atomic<float> g_boardLoadProgress{100.0f};
CriticalSection g_boardLoadProgressLock;
std::atomic<float> g_cardLoadStep{0.0f};
NodeRef g_loadingBoardRef{};

void SetBoardLoadProgress(float value) {
  CriticalSectionGuard guard(g_boardLoadProgressLock);
  g_boardLoadProgress = value;
}

bool BoardLoadComplete() { return g_boardLoadProgress >= 100.0f; }

void AddBoardLoadProgress(float step) {
  CriticalSectionGuard guard(g_boardLoadProgressLock);
  // Read and write under the lock, so two steps added at once cannot lose one.
  g_boardLoadProgress = g_boardLoadProgress + step;
}
