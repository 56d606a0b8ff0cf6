// The tables of the open workspace taken as one: the case grid, the frames
// and boards, the problems, the sentries and the timeline.
#pragma once

// Empties every table of the open workspace and closes the streams they keep
// open for update, so nothing of a workspace this program lets go of stays
// in memory or open. The loaders fill the tables again.
void ClearWorkspaceStores();
