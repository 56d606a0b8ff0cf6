/*
 * Builds a control's view of the pointer from the main view's input state, and puts the drag and
 * button state back to its start.
 */
#include "board/state/input_state.h"

PointerFrame PointerAt(const InputState& input, int x, int y) {
  // Only a flag of exactly 1 counts as held or clicked.
  return {x, y, input.leftDown == 1, input.leftReleased == 1, input.pressX, input.pressY};
}

void ResetDragCapture(InputState& input) {
  input.dragRegion = kDragNone;
  input.resizeRegion = REGION_NONE;
  input.resizing = 0;
  input.scrollDrag = -1;
}

void ResetInputState(InputState& input) {
  input.leftDown = input.rightDown = input.leftReleased = input.rightReleased = 0;
  input.pressRegion = -1;
  input.pressX = input.pressY = PointerFrame::kNowhere;
  ResetDragCapture(input);
  input.thumbDrag = input.textSelectDrag = input.cardResizing = 0;
  input.thumbRegion = REGION_NONE;
  input.markerMode = MarkerMode{};
}
