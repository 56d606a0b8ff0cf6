// The command set as the main view holds it: the popup menu, the input box
// and the rename box, made after the view's panels, laid out with them,
// drawn above them and freed after them; and the default commands that
// shortcuts and tool buttons run without showing the menu.
#pragma once

void CreateCommandSet();
// Rebuilds the menu's row images when the skin changed, and the boxes'
// images.
void LayoutCommandSet(bool skinChanged);
void FreeCommandSet();

// Whether the popup menu is made and showing.
bool PopupMenuShown();
// The frame's modal layer: the popup menu, else the input box, else the
// rename box.
void DrawModalOverlay();

// The default command of a kind (1..4) for a region at a point, -1 when
// there is none (or no menu); the menu stays hidden.
int DefaultCommandAt(int region, int x, int y, int kind);
// Runs one command for the last built menu.
void ExecuteMenuCommand(int command);
