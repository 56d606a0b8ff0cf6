// The board panels (board manager and navigator, right bar, search,
// timeline, Ctrl preview) joined to the main view.
#pragma once

// Points the main view's panel steps, the frame composition and the
// board's and assessment windows' timeline calls at the board panels.
// Called once at start-up, before the main view is made.
void InstallBoardPanels();

// The board manager, its navigator and the right bar laid out again for a
// new window size (the grip's release, maximise and restore).
void LayoutPanelsAfterGrip();
