// The peer list panel in the main view: made with the view's panels in the
// current skin, reached by the input routing, laid out, drawn and freed
// with the others.
#pragma once

#include <cstdint>

#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "platform/input.h"

// Made for the window's size, open when the workspace left it shown.
void CreatePeerListPanel();
// A new window size, or a new skin (`skinChanged`: the skin's look).
void LayoutPeerListPanel(bool skinChanged);
void FreePeerListPanel();
// Draws the open panel `id` when it is the peer list; false otherwise.
bool DrawPeerListPanel(int32_t id);

// The input routing's calls (see shell/input/panel_routing.h): the pointer
// over the panel or away (PointerFrame::Elsewhere()), a click on its close
// button closing it; Esc; a drag step that moves or resizes it; the
// release; the wheel.
void PeerListOnMouse(InputState& input, const PointerFrame& pointer);
void PeerListOnEscClose();
int PeerListOnDrag(InputState& input, const mouse_msg& m, int dx, int dy, DragEvent event);
void PeerListOnRelease(int x, int y);
void PeerListOnWheel(int delta);
