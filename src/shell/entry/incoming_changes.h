// Applying peers' changes on the main thread.
#pragma once

// The frame's step: at most one received change applied, after the changes
// kept for held cards whose cards now stand, and the window shows it.
void ApplyNextIncomingChange();
