#include "board/state/input_state.h"

InputState g_input;

void ResetDragCapture() {
  g_input.dragRegion = kDragNone;
  g_input.resizeRegion = REGION_NONE;
  g_input.resizing = 0;
  g_input.scrollDrag = -1;
}

void ResetInputState() {
  g_input.leftDown = g_input.rightDown = g_input.leftReleased = g_input.rightReleased = 0;
  g_input.pressRegion = -1;
  ResetDragCapture();
  g_input.thumbDrag = g_input.textSelectDrag = g_input.cardResizing = 0;
  g_input.thumbRegion = REGION_NONE;
  g_input.markerMode = MarkerMode{};
}
