// The collaboration's part of the program's start and what the peers'
// threads tell the main window.
#pragma once

#include <string_view>

// The start-up tables: a cleared peer table, no discovered workspaces, the
// join folder.
void PrepareCollaboration();

// The host this instance joined is gone (main thread): the top bar's
// collaboration button goes off and a notice tells the user that later
// changes stay here.
void TellHostLost();

// The window's caption text for a joined workspace. The join runs on its
// own thread: only the text is set here, the window shows it when the main
// window opens.
void SetJoinedWindowCaption(std::string_view caption);
