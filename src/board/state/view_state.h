// State the main view keeps and the card views read: frame pacing, the
// shown board's origin and zoom, the region under the mouse, the canvas the
// board is composed in, the watch-pulse owner and the pending case jump.
// The shell writes most of it; the cards and board views only read, except
// where a field says otherwise.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/image.h"
#include "storage/node_ref.h"

struct HeaderPacing;

// ---- Frame pacing -------------------------------------------------------
// Read by other threads without a lock, hence atomics.

// The frame loop's rate when nothing special happens: 0 at program load, 30
// once a workspace header has been opened.
extern std::atomic<int32_t> g_baseFrameRate;
// The rate handed to delay_fps at the end of a frame; the card pulse steps
// by it.
extern std::atomic<int32_t> g_frameRate;
// Seconds between autosave passes: 10 at program load, 1 once a header has
// been opened.
extern std::atomic<int32_t> g_autosavePeriod;
// While above 0 the frame loop does not lower its rate; counted down once a
// second by the autosave thread. -1 at program load.
extern std::atomic<int32_t> g_noThrottleSeconds;
// 1 when a newer version is known (set by whatever learns of it), else 0.
extern std::atomic<int32_t> g_updateAvailable;

// Sets the pacing that opening a workspace header asks for (the shell calls
// it right after OpenWorkspaceHeader); the no-throttle countdown only runs
// while an update is known.
void ApplyHeaderPacing(const HeaderPacing& pacing);

// ---- The shown board's view ---------------------------------------------

// The view record of the shown board (set by the board load from the
// BoardRecord, moved by panning).
struct BoardView {
  int32_t originX = 0;       // screen position of board point (0, 0)
  int32_t originY = 0;
  int32_t rightClickX = 0;   // where a new note or an input box is placed
  int32_t rightClickY = 0;
};
extern BoardView g_boardView;

// 1, 2 or 4: board units per screen pixel. Changed by the zoom steps; the
// board unload resets it to 1, on the board-load thread too while the frame
// loop draws the tool bar and the grid by it, hence an atomic.
extern std::atomic<float> g_boardZoom;

// ---- Main view state the cards read -------------------------------------

// The pointer (position, RegionId under it) is in InputState
// (board/state/input_state.h).
// The main window's client size (the size the pulse rings are measured
// against) and its screen position. Every writer of RESTART_WINDOW or
// RELAYOUT (app_state.h) stores the new size first.
struct WindowPlacement {
  int32_t width = 1600;
  int32_t height = 900;
  int32_t x = 0;
  int32_t y = 0;
  // -1 at program load; 0 places a re-created window at (0, 0); any other
  // value keeps x, y.
  int32_t keepPosition = -1;
};
extern WindowPlacement g_window;

// The image the board is composed in (the main view's current drawing
// image); every card draws into it and restores it as the target after
// drawing into an image of its own. Null draws into the window image.
extern PIMAGE g_boardCanvas;
// Makes g_boardCanvas the drawing target again.
void RestoreBoardCanvas();

// Status dots, one per CaseStatus 0..3, and the accent dot: 10 x 10, black
// around the disc (drawn keyed on black). Made by the main view; the card
// lines end in them.
extern PIMAGE g_statusDotImages[4];
extern PIMAGE g_accentDotImage;

// Order position of the card whose watch pulse is growing; -1 none. The
// pulse step hands it on; a skin change resets it.
extern int32_t g_pulseOwner;

// The case the next frames centre and raise once the board is loaded
// (armed by SwitchBoard, run and cleared by the per-frame step).
struct CaseJump {
  int32_t pending = 0;
  int32_t state = 0;
  int32_t boardStepCount = 0;
  NodeRef target{};
};
extern CaseJump g_caseJump;

// The skin byte of the workspace header: 2 STARS, 3 WHITE after loading.
int CurrentSkin();

// The card selection of the mouse dispatcher (100 once a card was raised,
// -1 after a board load) and the case action bar's visibility (-1 hidden);
// written by the board views, read by the shell.
extern int32_t g_cardSelected;
extern int32_t g_actionBarVisible;

// Pacing, the shown board's view and zoom, the window's placement, the
// canvas, the pulse owner, the case jump, the card selection and the action
// bar back to their values at program load, for whoever lets go of a shown
// workspace whole. The status dot images stay: the main view that makes
// them puts them back.
void ResetViewState();
