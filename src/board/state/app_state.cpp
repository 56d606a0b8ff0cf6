/*
 * Holds the main loop's state, which starts and resets at kAppStarting.
 */
#include "board/state/app_state.h"

std::atomic<int32_t> g_appState{kAppStarting};

void ResetAppState() { g_appState = kAppStarting; }
