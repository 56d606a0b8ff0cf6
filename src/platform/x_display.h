// What the program sets up on the X display once its window is open.
//
// Xlib's own error handler ends the process on any protocol error, also on
// one another program causes (a window that went away while we answered a
// clipboard request on it); ours logs the error on standard error and goes
// on. The clipboard watcher starts here too, so the clipboard's kinds are
// known before the first paste.
#pragma once

struct SDL_Window;

// Asks the X server to move the window to (x, y) on the screen and returns
// without waiting for the window manager to grant it. False when the
// window is not on X.
// The window's own corner is what goes to (x, y): a window manager that
// frames the window is asked to keep the frame's title bar above it
// (static gravity), not to put the frame's corner there.
bool RequestXWindowMove(SDL_Window* window, int x, int y);

// Where the pointer is on the screen now, asked of the server (SDL's own
// answer is kept from the last motion it saw, and a warped pointer makes
// none). False when the window is not on X.
bool QueryXPointer(SDL_Window* window, int* x, int* y);

// Installs the error handler (after the display is open, so that no
// library's own handler replaces it) and starts the clipboard watcher.
// Nothing when the window is not on X; again does nothing.
void OnXDisplayOpened();
