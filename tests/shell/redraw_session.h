// A scripted session of the real frame loop, run once composing every frame
// and once composing on demand: what the window shows after each frame, for
// tests that both runs show the same.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "frame_steps.h"
#include "platform/window.h"

struct RedrawRun {
  std::vector<uint64_t> shown;  // the picture on screen after each frame
  std::vector<bool> composed;   // whether that frame was composed
  std::vector<bool> stepped;    // whether it ran its input steps (did not rest)
};

inline uint64_t FrameFingerprint(const std::vector<uint32_t>& pixels) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the pixel words
  for (uint32_t p : pixels) h = (h ^ p) * 1099511628211ull;
  return h;
}

// Runs `frames` frames of the real loop; before frame f takes its input,
// script(f) acts as the desktop or another thread would between frames.
inline RedrawRun RunRedrawSession(bool everyFrame, int frames, const std::function<void(int)>& script) {
  SetRedrawEveryFrame(everyFrame);
  RedrawRun run;
  uint32_t composedBefore = headless_window::Get().framesComposed;
  // The mouse check of a frame's steps writes 0 or 1 over this mark.
  constexpr uint8_t kUnchecked = 2;
  g_noMouseMessage = kUnchecked;
  script(0);
  RunFramesWhile([&](int frame) {
    const uint32_t composed = headless_window::Get().framesComposed;
    run.shown.push_back(FrameFingerprint(headless_window::LastFrame()));
    run.composed.push_back(composed != composedBefore);
    run.stepped.push_back(g_noMouseMessage != kUnchecked);
    composedBefore = composed;
    if (frame + 1 == frames) return false;
    g_noMouseMessage = kUnchecked;
    script(frame + 1);
    return true;
  });
  SetRedrawEveryFrame(false);
  return run;
}

inline int CountFlags(const std::vector<bool>& flags, int from, int to) {
  int n = 0;
  for (int i = from; i < to; ++i) n += flags[i] ? 1 : 0;
  return n;
}
