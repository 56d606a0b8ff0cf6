// The board zoom steps: the shown board is viewed at 1, 2 or 4 board units
// per pixel; a wheel turn on the empty board or a peer's ZOOM_BOARD asks for
// one step, animated over ten frames. Away from zoom 1 every card shows as
// a title; back at 1 each shows its own form again.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

inline constexpr int32_t kZoomFrames = 10;

struct ZoomAnimation {
  uint8_t animating = 0;      // 1 while a step runs; a new step is refused meanwhile
  float from = 1.0f;          // current value
  float to = 1.0f;            // final value
  float step = 0.0f;          // change per frame
  int32_t boardStepCount = 0; // frames left
  int32_t anchorX = 0;        // the top card's hit-rectangle corner at the start
  int32_t anchorY = 0;
};
extern ZoomAnimation g_zoomAnimation;
// No step running, the animation at rest at 1.
void ResetZoomAnimation();

// What the zoom step needs of the main view. Set by the shell; unset does
// nothing.
struct ZoomHooks {
  void (*startZoomMode)() = nullptr;        // animation mode ANIM_ZOOM with its rate
  void (*endZoomMode)() = nullptr;          // the animation mode ends
  void (*panBoard)(int32_t dx, int32_t dy) = nullptr;
  void (*shiftDepthLayer)(int32_t shift) = nullptr;  // subtracted from both coordinates
};
extern ZoomHooks g_zoomHooks;

// Each call of ZoomHooks by name, and whether it is set: start-up must
// leave none unset. The size check makes a new field join the list.
static_assert(sizeof(ZoomHooks) == 4 * sizeof(void (*)()));
template <class Visit>
void ForEachHook(const ZoomHooks& t, Visit&& visit) {
  visit("startZoomMode", t.startZoomMode != nullptr);
  visit("endZoomMode", t.endZoomMode != nullptr);
  visit("panBoard", t.panBoard != nullptr);
  visit("shiftDepthLayer", t.shiftDepthLayer != nullptr);
}

// Whether the board is viewed at zoom 1, where every card shows its own form.
bool BoardAtZoomOne();
// direction > 0 in, < 0 out. Always 0.
int32_t StartZoomStep(int32_t direction);
// A step the user asked for (the wheel, the tool bar's zoom control): the
// step, and the peers take the same one.
void ZoomStepAndTell(int32_t direction);
void StartZoomAnimation(float from, float to, float step);
// Every card of the shown board back to its own form, bottom to top.
void RestoreCardForms();
// One frame of a running zoom step (the per-frame hover update's).
void StepZoomAnimation();
