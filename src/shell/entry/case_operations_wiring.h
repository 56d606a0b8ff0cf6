// Wiring of the board's case operations into the shell's call points.
#pragma once

// Sets every call point of the frame drawing, the board's hooks and the
// main view that the case operations answer. Called once at start-up,
// before the main view is made (its constructor makes a new workspace's
// first note).
void InstallCaseOperations();
