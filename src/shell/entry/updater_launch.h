// Starting the updater at the end of an update request.
#pragma once

#include <string>

// The updater beside our own executable (never one taken from the program
// folder, which a workspace's owner or a download can write to).
std::string UpdaterPath();

// Starts the updater with no arguments, in our current folder and
// environment, inheriting none of our files, and waits for it to end. Its
// exit code, or -1 when it could not be started (a missing updater simply
// lets the program end).
int LaunchUpdater();
