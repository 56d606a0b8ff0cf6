// The pointer, keyboard, focus and drag-capture state of the main window in
// one place. The main view owns it (CMainView::input); the shell's
// dispatchers write it and hand it to the cards and panels that read it.
// Each field keeps the name it has in the system's description, without the
// global prefix:
//   g_leftDown, g_rightDown, g_leftReleased, g_rightReleased -> leftDown, ...
//   g_mouseX, g_mouseY, g_hoverRegion, g_pressRegion          -> mouseX, ...
//   g_focusRegion, g_prevFocusRegion                          -> focusRegion, ...
//   g_dragRegion, g_resizeRegion, g_resizing, g_scrollDrag,
//   g_thumbDrag, g_textSelectDrag, g_thumbRegion, g_cardResizing
//                                                             -> dragRegion, ...
//   g_ctrlHeld, g_ctrlAltHeld, g_viewLocked, g_markerMode     -> ctrlHeld, ...
//   g_lastDefaultCommand                                      -> lastDefaultCommand
//
// Main (UI) thread only, as the separate globals were: no other thread
// reads or writes it, so nothing here is atomic or locked.
#pragma once

#include <cstdint>

#include "board/panels/panel_stack.h"
#include "platform/button_behavior.h"

// The map-marker mode of a map card: on (1) or off (-1), the operation
// (kMarkerAdd, kMarkerDelete, -1 off) and the card's slot.
struct MarkerMode {
  int32_t on = -1;
  int32_t operation = -1;
  int32_t slot = -1;
};
inline constexpr int32_t kMarkerAdd = 10;
inline constexpr int32_t kMarkerDelete = 11;

struct InputState {
  // Buttons held; the released flags are set to 1 by a release during this
  // frame's mouse dispatch and cleared at the start of the next (the hover
  // handlers read leftReleased as a click).
  uint8_t leftDown = 0;
  uint8_t rightDown = 0;
  uint8_t leftReleased = 0;
  uint8_t rightReleased = 0;

  // The mouse position of the current event, in window pixels.
  int32_t mouseX = 0;
  int32_t mouseY = 0;
  // The RegionId under the mouse (100 + slot for a card); set by the hover
  // step and the mouse dispatcher once a frame.
  int32_t hoverRegion = REGION_EMPTY_BOARD;
  // RegionId of the last left press (-1 before the first).
  int32_t pressRegion = -1;
  // The point of the last left press, whoever took it: a control takes a
  // release as its click only when the press fell on it too.
  int32_t pressX = PointerFrame::kNowhere;
  int32_t pressY = PointerFrame::kNowhere;

  // The RegionId that owns the keyboard and the one focused before it
  // (REGION_NONE when empty).
  int32_t focusRegion = REGION_NONE;
  int32_t prevFocusRegion = REGION_NONE;

  // The drag capture: the RegionId that took the mouse for a drag
  // (kDragNone, kDragWindow, kDragGrip or a region). Set by whatever accepts
  // a drag, reset on release.
  int32_t dragRegion = kDragNone;
  // Besides it: the panel whose edge is dragged (REGION_NONE when none) and
  // whether a resize runs; a panel's scroll-thumb, table or text-selection
  // drag (1, else -1); an editor's, card page's or assessment window's thumb
  // drag and an editor's selection drag (1 while they run); the card whose
  // thumb is dragged (REGION_NONE when none).
  int32_t resizeRegion = REGION_NONE;
  uint8_t resizing = 0;
  int32_t scrollDrag = -1;
  uint8_t thumbDrag = 0;
  uint8_t textSelectDrag = 0;
  int32_t thumbRegion = REGION_NONE;
  // 1 while a card is resized by its handle.
  uint8_t cardResizing = 0;

  // 1 while Ctrl, or Ctrl and Alt, are held (main window in the foreground).
  uint8_t ctrlHeld = 0;
  uint8_t ctrlAltHeld = 0;

  // 1 while the view is locked with the workspace password: keys go to the
  // unlock box only and no drag moves anything.
  uint8_t viewLocked = 0;

  MarkerMode markerMode;

  // The command the last default-command query returned (Ctrl+D, Ctrl and
  // Alt held over a node, the action bar's click); -1 before the first.
  int32_t lastDefaultCommand = -1;
};

// The pointer at (x, y) as a control sees it this frame: held while the left
// button is down, clicked by the release of the last mouse dispatch.
PointerFrame PointerAt(const InputState& input, int x, int y);

// dragRegion := none, no panel resize, no scroll drag.
void ResetDragCapture(InputState& input);

// Buttons, press region, drag capture and marker mode back to their start
// (a new main view); the pointer, focus, Ctrl and lock stay.
void ResetInputState(InputState& input);
