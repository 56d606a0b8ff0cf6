// Requests a test makes on the X display over a connection of its own, kept
// apart from the program's headers (Xlib's names collide with ours).
#pragma once

// Leaves the clipboard without an owner.
bool ClearClipboardOwner();

// Changes a property of a window that does not exist, as an answer to a
// reader that has gone; returns once the server has handled it.
bool ChangePropertyOfAGoneWindow();
