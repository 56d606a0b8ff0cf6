// Applying peers' changes on the main thread.
#pragma once

// Points the applier's hooks at the shell.
void InstallChangeApplier();

// The frame's step: at most one received change applied, and the window
// shows it.
void ApplyNextIncomingChange();
