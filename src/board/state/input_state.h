// The mouse and keyboard state that the shell's dispatchers write and the
// cards and panels read: buttons held and released this frame, the press
// region, the drag capture beside g_dragRegion (panel_stack.h), the Ctrl
// flags, the view lock and the map-marker mode.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

// Buttons held; set to 1 by a release during this frame's mouse dispatch and
// cleared at the start of the next (the hover handlers read g_leftReleased
// as a click).
extern uint8_t g_leftDown;
extern uint8_t g_rightDown;
extern uint8_t g_leftReleased;
extern uint8_t g_rightReleased;

// RegionId of the last left press (-1 before the first).
extern int32_t g_pressRegion;

// Drag capture besides g_dragRegion: the panel whose edge is dragged
// (REGION_NONE when none) and whether a resize runs; a panel's scroll-thumb,
// table or text-selection drag (1, else -1); an editor's, card page's or
// assessment window's thumb drag and an editor's selection drag (1 while
// they run); the card whose thumb is dragged (REGION_NONE when none).
extern int32_t g_resizeRegion;
extern uint8_t g_resizing;
extern int32_t g_scrollDrag;
extern uint8_t g_thumbDrag;
extern uint8_t g_textSelectDrag;
extern int32_t g_thumbRegion;
// 1 while a card is resized by its handle.
extern uint8_t g_cardResizing;

// g_dragRegion := none, no panel resize, no scroll drag.
void ResetDragCapture();

// 1 while Ctrl, or Ctrl and Alt, are held (main window in the foreground).
extern uint8_t g_ctrlHeld;
extern uint8_t g_ctrlAltHeld;

// 1 while the view is locked with the workspace password: keys go to the
// unlock box only and no drag moves anything.
extern uint8_t g_viewLocked;

// The map-marker mode of a map card: on (1) or off (-1), the operation
// (kMarkerAdd, kMarkerDelete, -1 off) and the card's slot.
struct MarkerMode {
  int32_t on = -1;
  int32_t operation = -1;
  int32_t slot = -1;
};
inline constexpr int32_t kMarkerAdd = 10;
inline constexpr int32_t kMarkerDelete = 11;
extern MarkerMode g_markerMode;

// Everything above back to its start (a new main view).
void ResetInputState();
