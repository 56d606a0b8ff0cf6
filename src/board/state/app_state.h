// The state of the main loop and the main window's placement: what main,
// the frame loop, the window-changing panels and the autosave share.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/state/view_state.h"

// g_appState. Any negative value ends the main loop; only UPDATE starts the
// updater afterwards.
enum AppState : int32_t {
  kAppStarting = 0,    // the frame loop has not run yet
  RUNNING = 1,         // set by every entry of the frame loop
  RESTART_WINDOW = 3,  // a new window generation at g_windowWidth x g_windowHeight, full resize
  RELAYOUT = 4,        // a new window generation, layout fields only
  QUIT = -1,
  UPDATE = -99,        // shut down, then start the updater
};

// Written by the main thread; the autosave thread reads it to stand aside
// while the program ends.
extern std::atomic<int32_t> g_appState;

inline bool IsAppEnding(int32_t state) { return state < 0; }

// The main window's screen position; its client size is g_windowWidth x
// g_windowHeight (view_state.h), where every writer of RESTART_WINDOW or
// RELAYOUT stores the new size first.
extern int32_t g_windowX;
extern int32_t g_windowY;
// -1 at program load; 0 places a re-created window at (0, 0); any other
// value keeps g_windowX, g_windowY.
extern int32_t g_keepWindowPosition;
