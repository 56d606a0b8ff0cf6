// How the shell's input routing reaches a floating panel: one table of
// handlers per PanelId, filled by each panel's piece when it is created.
// The key router, the mouse dispatcher, the drag router, the release step
// and the hover pass call these and nothing else of a panel; an unset
// handler does nothing, and a panel that does not exist is never open.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "board/panels/panel_stack.h"
#include "platform/input.h"

// Event codes of a drag handler.
inline constexpr int32_t kDragStep = 1;
inline constexpr int32_t kDragEnd = 3;

struct PanelInput {
  // A key while the panel is the front panel (SEARCH and ASK take every
  // key; the others are closed by Esc through onEscClose instead).
  void (*onKey)(int key) = nullptr;
  // Esc closed the panel: clear its own visible flag, hover and button
  // states and its left bar icon. The router then closes it in the stack
  // and restores the focus.
  void (*onEscClose)() = nullptr;
  // Once a frame: the pointer (x, y) when it is over the panel, (-1, -1)
  // when it is elsewhere. g_leftReleased 1 is a click; g_leftDown the
  // button held.
  void (*onMouse)(int x, int y) = nullptr;
  // A left drag step (event kDragStep) with the movement since the last
  // step, or its end (kDragEnd). 1 when the panel took the step, which ends
  // the routing; a panel that moves itself captures with g_dragRegion.
  int (*onDrag)(const mouse_msg& message, int dx, int dy, int event) = nullptr;
  // The left button came up after a press on the panel: commit a move or a
  // resize (with the panel's minimum size) and drop pressed states. The
  // router resets the capture afterwards.
  void (*onRelease)(int x, int y) = nullptr;
  // A wheel turn over the panel (+-120 per notch, positive away from the user).
  void (*onWheel)(int delta) = nullptr;
};

// Indexed by PanelId (0..21).
extern PanelInput g_panelInput[kPanelRecordCount];

// The handlers of a PanelId, or null for an id outside the table.
PanelInput* PanelInputOf(int32_t id);
