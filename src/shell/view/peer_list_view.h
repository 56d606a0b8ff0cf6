// The peer list panel in the main view: made with the view's panels in the
// current skin, reached by the input routing through its entry of the panel
// table, laid out, drawn and freed with the others.
#pragma once

#include <cstdint>

// Made for the window's size, open when the workspace left it shown.
void CreatePeerListPanel();
// A new window size, or a new skin (`skinChanged`: the skin's look).
void LayoutPeerListPanel(bool skinChanged);
void FreePeerListPanel();
// Draws the open panel `id` when it is the peer list; false otherwise.
bool DrawPeerListPanel(int32_t id);
