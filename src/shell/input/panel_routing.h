// The input routing's calls into the floating panels, by PanelId: the key
// router, the mouse dispatcher, the drag router, the release step and the
// hover pass reach a panel through these and nothing else. A panel that is
// not made answers nothing; an id with no such handling is ignored.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "board/panels/panel_stack.h"
#include "platform/input.h"
#include "platform/key_code.h"

class CMainView;

// A key while the panel is the front panel: the search panel, the Ask and
// Report panels and the assessment windows take every key.
void PanelKey(CMainView& view, int32_t id, KeyCode key);
// Esc closed the front panel: the panel's own piece clears its open flag,
// hover and button states (About, the update notice, the right bar, the
// peer list, the assistant). The router then closes it in the stack.
void PanelEscClose(int32_t id);
// Once a frame: the pointer (x, y) when it is over the panel, (-1, -1) when
// it is elsewhere. view.input.leftReleased 1 is a click; leftDown the button
// held.
void PanelMouse(CMainView& view, int32_t id, int x, int y);
// A left drag step (event kDragStep) with the movement since the last step,
// or its end (kDragEnd): 1 when the panel took it, which ends the routing.
int PanelDrag(CMainView& view, int32_t id, const mouse_msg& message, int dx, int dy, DragEvent event);
// The left button came up after a press on the panel: a move or resize is
// committed and pressed states are dropped.
void PanelRelease(CMainView& view, int32_t id, int x, int y);
// A wheel turn over the panel (+-120 per notch, positive away from the user).
void PanelWheel(CMainView& view, int32_t id, int delta);
