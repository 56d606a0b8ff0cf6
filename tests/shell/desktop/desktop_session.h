// What the programs that try the real window on a virtual X server share:
// their server, started once for the whole program (SDL keeps its display
// connection for the life of the process), their main, and their wait on
// the desktop.
#pragma once

#include <functional>
#include <vector>

class VirtualDisplay;

// The program's server, or null when Xvfb or a tool the program needs is
// not installed: its tests then skip.
extern VirtualDisplay* g_desktopServer;

// Runs frames until `done` holds (the window keeps serving the desktop
// meanwhile), 600 at the most; false when it never did.
bool FramesUntil(const std::function<bool()>& done);

// The program's main: the real window, the network on loopback, the server
// started when Xvfb and every one of `tools` (paths) is installed.
int RunDesktopTests(int argc, char** argv, const std::vector<const char*>& tools);
