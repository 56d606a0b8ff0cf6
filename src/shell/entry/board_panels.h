// The board panels (board manager and navigator, right bar, search,
// timeline, Ctrl preview) joined to the main view.
#pragma once

// Points the main view's panel steps, the frame composition, the input
// routing and the board's and assessment windows' timeline calls at the
// board panels. Called once at start-up, before the main view is made.
void InstallBoardPanels();
