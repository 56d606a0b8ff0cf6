// Composing the main window: every frame the whole window is drawn, in a
// fixed order of layers, into one window-sized image and copied once.
#pragma once

#include <cstdint>

#include "board/state/input_state.h"
#include "platform/image.h"

// The image the window is composed in; made by CMainView::Resize (one row
// taller than the window) and shown by the window.
extern PIMAGE g_frameImage;

// Composes one frame, cleared first, into g_frameImage: -1 asks the frame
// loop to end (the close button was released), 0 otherwise.
int DrawMainFrame(InputState& input);

// The reduced composition behind the modal input box: grid, board, panels,
// labels, top bar, and a dark border. -1 as above.
int DrawFrameBehindBox(InputState& input);

// The locked view: clock, date, the unlock box and the top bar. -1 as above.
int DrawLockedView(const InputState& input);

// The open panels from the back of the stack to the front, the timeline
// first beneath all of them.
void DrawOpenPanels(const InputState& input);
