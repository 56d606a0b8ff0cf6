// The command set as the main view holds it: the popup menu, the input box
// and the rename box, made after the view's panels, laid out with them,
// drawn above them and freed after them; and the default commands that
// shortcuts and tool buttons run without showing the menu.
#pragma once

#include "board/state/input_state.h"

void CreateCommandSet();
// Rebuilds the menu's row images when the skin changed, and the boxes'
// images.
void LayoutCommandSet(bool skinChanged);
void FreeCommandSet();

// The frame's modal layer: the popup menu, else the input box, else the
// rename box.
void DrawModalOverlay();

// The default command of a kind (1..4) for a region at a point is
// BuildAutoMenu (auto_menu.h): -1 when there is none (or no menu).
// Runs one command for the last built menu.
void ExecuteMenuCommand(InputState& input, int command);
