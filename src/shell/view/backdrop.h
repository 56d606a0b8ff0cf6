// The main view's backdrop: a window-sized picture of the board or of the
// relation explorer, blurred over the following frames and shown beneath
// the explorer (always) or the board (with the depth effect).
#pragma once

#include <cstdint>

#include "platform/image.h"

// Frames since the backdrop was repainted; the frame blurs it every other
// frame while the count is below 30 (board) or 15 (explorer). 45 stops it.
extern int32_t g_backdropBlurCount;
inline constexpr int32_t kBackdropBlurDone = 45;

// The parallax offset of the depth effect, kept by the hover pass.
extern int32_t g_backdropOffsetX;
extern int32_t g_backdropOffsetY;

// Repaints the backdrop from the board and restarts the blur (explorer
// closed); with the explorer open only stops the blur.
void RefreshBoardBackdrop();
// Repaints the backdrop from the explorer and restarts the blur (explorer
// open); with the explorer closed only stops the blur.
void RefreshExplorerBackdrop();

// The backdrop in a new skin's colours. With the explorer open the board's
// picture is painted as if it were closed (*explorerState, the explorer's
// state, reads closed for the duration): painting the problem backdrop
// would reopen the explorer on the selected problem and clear the shown
// tree. Otherwise, while the timeline panel exists, the problem backdrop.
void RepaintBackdropAfterSkinChange(int32_t* explorerState);

// One frame's share of the progressive blur (the frame composition).
void BlurBackdropStep(bool explorer);

// The backdrop as the explorer's frames show it: blended at `alpha` over a
// frame cleared to `ground`, the size of the backdrop; null without one.
// Made again only when the backdrop, the alpha or the ground changed, so a
// frame that shows it copies it instead of blending.
PCIMAGE ExplorerBackdropOver(color_t ground, int alpha);
// Every change to the backdrop's pixels calls this (the functions here do):
// the picture above is made again from it.
void NoteBackdropChanged();
