// Animation modes: while something moves on screen the frame loop runs at
// the mode's rate, from one of two tables chosen by the high-performance
// option.
#pragma once

#include <cstdint>

enum AnimationMode : int32_t {
  ANIM_NONE = -1,
  ANIM_WINDOW_DRAG = 1,   // window dragged by the top bar
  ANIM_GRIP_RESIZE = 2,   // window resized by the grip
  ANIM_PANNING = 3,       // board panned with a button held
  ANIM_ZOOM = 4,          // board zoom step (sets its own rate)
  ANIM_DRAGGING = 5,      // a drag handed to a panel or card
  ANIM_EXPLORER = 6,      // relation explorer (sets its own rate)
  ANIM_KEY_INPUT = 8,     // a key message; ends by itself after five ticks
  ANIM_MENU_OPEN = 9,     // the popup menu opening
};

// Modes index the rate tables 0..10 (entries 0, 7 and 10 belong to no mode).
inline constexpr int kAnimationRateCount = 11;

// The current mode, ANIM_NONE when no animation runs, and its rate. Main
// thread only.
extern int32_t g_animationMode;
extern int32_t g_animationRate;

// Frames per second of a mode 0..10 in normal or high-performance mode; 0
// for a mode outside the tables.
int AnimationRate(int mode, bool highPerformance);

// g_animationMode := mode, the idle count restarts, g_animationRate := the
// mode's rate for the high-performance option of the current product
// record; mode 8 also restarts the key-input countdown (five ticks). 0; -1
// for a mode outside 0..10, which changes nothing.
int SetAnimationMode(int mode);

// g_animationMode := ANIM_NONE.
void ClearAnimationMode();
// ClearAnimationMode when `mode` is the current mode; any other mode runs on.
void EndAnimationMode(int mode);
