// Runs the real frame loop for a number of frames (in either window),
// counted at the end of each frame, resting ones included.
#pragma once

#include <functional>

#include "board/state/app_state.h"
#include "platform/input.h"
#include "platform/window.h"
#include "shell/entry/frame_loop.h"
#include "shell/input/input_routing.h"

// Runs frames until `after(frame)`, called at the end of each frame
// (counted from 0), returns false; the loop's result.
inline int RunFramesWhile(const std::function<bool(int)>& after) {
  int frame = 0;
  SetBetweenFrames([&] {
    if (!after(frame++) && g_appState == RUNNING) g_appState = QUIT;
  });
  const int result = RunFrameLoop();
  SetBetweenFrames(nullptr);
  return result;
}

// Frames left of the last RunFrames: above 0 when the loop ended before.
inline int& FramesLeftToRun() {
  static int left = 0;
  return left;
}

inline void RunFrames(int n = 1) {
  FramesLeftToRun() = n;
  RunFramesWhile([](int) { return --FramesLeftToRun() > 0; });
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
  // A key held over frames as a desktop sends it: the key-down and the
  // character it types (`typed`, 0 for none), then `repeats` repeats of
  // both a frame apart, then the release; Ctrl held around it with `ctrl`.
  static void HoldKey(int virtualKey, int typed, int repeats, bool ctrl = false) {
    if (ctrl) input::KeyDown(VK_CONTROL);
    for (int i = 0; i <= repeats; ++i) {
      input::KeyDown(virtualKey, i > 0);
      if (typed) input::Char(static_cast<uint8_t>(typed), i > 0);
      Frames();
    }
    input::KeyUp(virtualKey);
    if (ctrl) input::KeyUp(VK_CONTROL);
    Frames();
  }
};
