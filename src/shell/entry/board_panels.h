// The board panels (board manager and navigator, right bar, search,
// timeline, Ctrl preview) joined to the main view.
#pragma once

// Registers the board panels with the main view's panel sets and points the
// input routing and the board's and assessment windows' timeline calls at
// them. Called once at start-up, before the main view is made.
void InstallBoardPanels();

// The timeline, which the main view makes after its other panels and
// opens at every start.
void CreateTimelinePanel();
// The timeline selects the case of the front card, or is refreshed when
// the board shows no card.
void SelectFrontCaseOnTimeline();
// The timeline into the frame image, when it is made.
void DrawTimelinePanel();

// The sentry window of sentry 0 and its highlights, when it can be
// computed (no sentries: nothing).
void ApplyFirstSentry();

// The board manager, its navigator and the right bar laid out again for a
// new window size (the grip's release, maximise and restore).
void LayoutPanelsAfterGrip();
