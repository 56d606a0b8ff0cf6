// What the input route keeps from one mouse message to the next. The main
// view owns one of each, so a new view starts with no drag, no selection and
// no click counted.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

// The cards picked with Ctrl+click (only the count is shown).
struct MultiSelect {
  static constexpr int kCapacity = 10;
  int32_t count = 0;
  uint64_t keys[kCapacity] = {};
  int32_t slots[kCapacity] = {};
};

// The mouse dispatcher's own state between calls.
struct DispatchState {
  int32_t doubleClickPhase = -1;
  uint32_t firstClickTick = 0;
  uint32_t secondClickTick = 0;
  int32_t windowDrag = -1;  // 0 while the window is dragged by its top bar
  // Whether the last left press fell on the free part of the top bar; only
  // such a press may start a window drag (a press on a button followed by a
  // move towards the caption must not).
  bool pressOnFreeStrip = false;
  // A window drag's move arrived this frame: the window goes under the
  // pointer once the frame's messages are taken.
  bool windowMoveDue = false;
  int32_t pressX = 0, pressY = 0;
  int32_t pressRing[256] = {};
  uint8_t pressRingAt = 0;
};
