// Runs the real frame loop for a number of frames (headless), counted in
// the mouse step, which also runs while the window is dragged.
#pragma once

#include "board/app_state.h"
#include "shell/frame_loop.h"
#include "shell/input_calls.h"

inline int& FramesLeftToRun() {
  static int left = 0;
  return left;
}

inline void RunFrames(int n = 1) {
  FramesLeftToRun() = n;
  g_frameLoopCalls.dispatchMouse = [] {
    DispatchMouse();
    if (--FramesLeftToRun() <= 0 && g_appState == RUNNING) g_appState = QUIT;
  };
  RunFrameLoop();
  g_frameLoopCalls.dispatchMouse = DispatchMouse;
}
