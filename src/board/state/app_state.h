// The state of the main loop: what main, the frame loop, the
// window-changing panels and the autosave share. The window's size and
// position are g_window (view_state.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "board/state/view_state.h"

// g_appState. Any negative value ends the main loop; only UPDATE starts the
// updater afterwards.
enum AppState : int32_t {
  kAppStarting = 0,    // the frame loop has not run yet
  RUNNING = 1,         // set by every entry of the frame loop
  RESTART_WINDOW = 3,  // a new window generation at g_window's size, full resize
  RELAYOUT = 4,        // a new window generation, layout fields only
  QUIT = -1,
  UPDATE = -99,        // shut down, then start the updater
};

// Written by the main thread; the autosave thread reads it to stand aside
// while the program ends.
extern std::atomic<int32_t> g_appState;
// Back to kAppStarting, as before the frame loop first ran.
void ResetAppState();

inline bool IsAppEnding(int32_t state) { return state < 0; }
