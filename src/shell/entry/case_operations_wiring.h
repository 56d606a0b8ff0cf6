// Wiring of the board's case operations into the shell's call points.
#pragma once

// Sets the board's hooks that the case operations answer. Called once at
// start-up, before the main view is made.
void InstallCaseOperations();
