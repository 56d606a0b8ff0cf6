// Wiring of the board's case operations into the shell's call points.
#pragma once

// Sets every call point of the input routing and the board that the case
// operations answer. Called once at start-up, before the main view is
// made.
void InstallCaseOperations();
