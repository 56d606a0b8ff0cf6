// Applying peers' changes, joined to the frame loop.
#pragma once

// Sets the frame loop's "apply a received change" call (one change a frame).
void InstallChangeApplier();
