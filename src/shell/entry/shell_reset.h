// Between two runs of the main window in one process (tests run many): the
// shell's own state let go of through the pieces that own it.
#pragma once

// No main view: it frees the panels, bars, boxes and menu it made, and the
// pieces a caller made without a view go the same way, so no pointer is left
// to leak. No start page or start load (nor the recent list and service
// settings it read), the panel stack empty, and the
// shell's frame loop, test mode, animation, backdrop and skin state at their
// start-up values. The floors below keep theirs: each has its own reset.
void ForgetShellState();
