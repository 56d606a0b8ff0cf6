// The view state (view_state.h) back to its values at program load, for
// whoever lets go of a shown workspace whole.
#pragma once

// Pacing, the shown board's view and zoom, the window's placement, the
// canvas, the pulse owner, the case jump, the card selection and the action
// bar as they are before a workspace is shown. The panel open flags and the
// status dot images are left as they are: the panels and the main view that
// set them put them back.
void ResetViewState();
