// The board floor with no board shown, reset piece by piece through each
// piece's own reset, for whoever lets go of everything at once (a test
// fixture between tests). A new piece of board state is reset by adding its
// owner's reset here.
#pragma once

// The shown board's cards freed without a save, frame 0 and board 0 of
// every frame chosen, the view state at its program-load values, no hit
// rectangle, every status shown, the load progress finished, no link drag,
// problem picker, zoom step, marker pick, stale sentry marks or cut case,
// the autosave count at 0, the loop's state "starting", no received
// version's merge under way and no file of merges waiting to write. The workspace's
// tables are the storage floor's (ForgetOpenWorkspace).
void ForgetShownBoard();
