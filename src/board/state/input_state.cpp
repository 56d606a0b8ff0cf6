#include "board/state/input_state.h"

#include "board/panels/panel_stack.h"

uint8_t g_leftDown = 0;
uint8_t g_rightDown = 0;
uint8_t g_leftReleased = 0;
uint8_t g_rightReleased = 0;
int32_t g_pressRegion = -1;
int32_t g_resizeRegion = REGION_NONE;
uint8_t g_resizing = 0;
int32_t g_scrollDrag = -1;
uint8_t g_thumbDrag = 0;
uint8_t g_textSelectDrag = 0;
int32_t g_thumbRegion = REGION_NONE;
uint8_t g_cardResizing = 0;
uint8_t g_ctrlHeld = 0;
uint8_t g_ctrlAltHeld = 0;
uint8_t g_viewLocked = 0;
MarkerMode g_markerMode;

void ResetDragCapture() {
  g_dragRegion = kDragNone;
  g_resizeRegion = REGION_NONE;
  g_resizing = 0;
  g_scrollDrag = -1;
}

void ResetInputState() {
  g_leftDown = g_rightDown = g_leftReleased = g_rightReleased = 0;
  g_pressRegion = -1;
  ResetDragCapture();
  g_thumbDrag = g_textSelectDrag = g_cardResizing = 0;
  g_thumbRegion = REGION_NONE;
  g_markerMode = MarkerMode{};
}
