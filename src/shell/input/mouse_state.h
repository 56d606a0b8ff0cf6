// MouseState: what the mouse is doing, as the frame's mouse step last saw
// it. The start page sets the first ones and WINDOW_DRAG; the main view's
// mouse dispatch uses the whole set.
#pragma once

#include <cstdint>

enum class MouseState : int32_t {
  IDLE = -1,
  LEFT_PRESSED = 0,
  LEFT_RELEASED = 1,
  RIGHT_PRESSED = 2,
  RIGHT_RELEASED = 3,
  BOX_DRAG = 4,  // a left drag held by a box (on the start page: the thumb)
  PANNING = 5,
  WHEELED = 6,
  RIGHT_PANNING = 7,
  DRAGGING = 10,
  TOOL_BAR_DRAG = 12,
  WINDOW_DRAG = 50,
  GRIP_RESIZE = 51,
  LINK_CANCELLED = -99,
};
