// The input routing of the main window: the key router, the mouse
// dispatcher, the drag router with its release step and the per-frame hover
// update. Panels are reached through the calls of panel_routing.h;
// the popup menu, the boxes and the other pieces that own input in a modal
// state are called directly, each answering "not open" and doing nothing
// before it is made.
//
// Main (UI) thread only.
#pragma once

#include <cstdint>

#include "board/state/input_state.h"
#include "platform/input.h"
#include "platform/key_code.h"
#include "shell/input/route_state.h"

class CMainView;

// The smallest window the grip can make (the header's minimum).
inline constexpr int kMinWindowWidth = 900;
inline constexpr int kMinWindowHeight = 600;
// Two left presses closer than this are a double click.
inline constexpr uint32_t kDoubleClickMs = 300;

// The entry points take the main view whose input state, dispatcher state,
// mouse state and last mouse message they read and write; a left press wakes
// the view's long press and a left release resets it.

// ---- key_router.cpp ----
// A key that starts something (a request, an object, a window) acts once
// per press: its repeats are dropped. Editing keys repeat.
void RouteKey(CMainView& view, KeyCode key, KeyPress press = KeyPress::kFirst);

// ---- mouse_dispatch.cpp ----
void DispatchMouse(CMainView& view);

// ---- drag_route.cpp ----
void RouteDrag(CMainView& view, int dx, int dy);
// Release step of the pressed label or panel.
void ReleasePressedPanel(CMainView& view, int x, int y);

// ---- hover_update.cpp ----
int UpdateHover(CMainView& view);

// The view's dispatcher back to no drag, no selection, no button held
// (MouseState::IDLE).
void ResetInputRouting(CMainView& view);
