// The main program: start-up, the main loop over window generations, and
// shutdown (with the updater started last when an update was accepted).
#pragma once

// Only argv[1] is looked at, and only "-test" exactly has an effect.
bool IsTestModeArgument(int argc, char** argv);

// The program: 0 after a normal shutdown, kOutOfMemoryExit after an end
// for memory running out (memory_end.h). Closing the start window before a
// workspace is open ends the process there.
int TessalyMain(int argc, char** argv);

// The start-up steps before the start window: capacities, command line,
// paths from the current folder, scratch folder, workspace folder, random
// seed, recent list, configuration and identity, then the first threads.
void PrepareProgram(int argc, char** argv);

// Opens the main window for the loaded workspace, creates and publishes the
// main view, then starts the background threads (the view's long press
// among them).
void OpenMainWindow();

// Window generations until the state turns negative; the state at the end.
int RunMainLoop();

// Stops the threads (the view's long press joined before the view goes),
// closes the window and tears the main view down; for UPDATE then releases
// the workspace and runs the updater.
void ShutDown();
