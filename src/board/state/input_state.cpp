#include "board/state/input_state.h"

void ResetDragCapture(InputState& input) {
  input.dragRegion = kDragNone;
  input.resizeRegion = REGION_NONE;
  input.resizing = 0;
  input.scrollDrag = -1;
}

void ResetInputState(InputState& input) {
  input.leftDown = input.rightDown = input.leftReleased = input.rightReleased = 0;
  input.pressRegion = -1;
  ResetDragCapture(input);
  input.thumbDrag = input.textSelectDrag = input.cardResizing = 0;
  input.thumbRegion = REGION_NONE;
  input.markerMode = MarkerMode{};
}
