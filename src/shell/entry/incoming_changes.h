// Applying peers' changes on the main thread.
#pragma once

// The frame's step: at most one received change applied, and the window
// shows it.
void ApplyNextIncomingChange();
