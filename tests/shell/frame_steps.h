// Runs the real frame loop for a number of frames (headless), counted in
// the mouse step, which also runs while the window is dragged.
#pragma once

#include "board/state/app_state.h"
#include "platform/input.h"
#include "shell/entry/frame_loop.h"
#include "shell/input/input_routing.h"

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

// Mouse steps for fixtures that drive the real frame loop: each injects one
// event and runs one frame.
struct FrameSteps {
  static void Frames(int n = 1) { RunFrames(n); }
  static void MoveTo(int x, int y) {
    input::MouseMove(x, y);
    Frames();
  }
  static void Press(int x, int y) {
    input::MouseButton(x, y, mouse_flag_left, true);
    Frames();
  }
  static void Release(int x, int y) {
    input::MouseButton(x, y, mouse_flag_left, false);
    Frames();
  }
};
