// The board panels of the main view: the board manager with its navigator,
// the right bar, the search panel, the timeline and the Ctrl preview. The
// main view makes them with its other panels, lays them out, draws and
// frees them with them.
#pragma once

#include <cstdint>

#include "board/state/input_state.h"

// Made with the floating problem labels the right bar lists; the records of
// those the workspace left shown are marked open (the left bar stacks them).
void CreateBoardPanels(InputState& input);
// A new window size or skin (`skinChanged`: the status bars are drawn
// again in the new colours).
void LayoutBoardPanels(bool skinChanged);
void FreeBoardPanels(InputState& input);
// Draws the open panel `id` into the frame when it is one of the board
// panels drawn among the others (the timeline is drawn beneath them);
// false otherwise.
bool DrawBoardPanel(const InputState& input, int32_t id);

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

// Esc closed the right bar in front: hidden, hover cleared, and closed for
// the next start too (the router closes it in the stack).
void RightBarOnEscClose();

// The board manager, its navigator and the right bar laid out again for a
// new window size (the grip's release, maximise and restore).
void LayoutPanelsAfterGrip();
