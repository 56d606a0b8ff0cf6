// The tables of the open workspace taken as one: the case grid, the frames
// and boards, the problems, the sentries and the timeline; and letting go
// of the open workspace whole.
#pragma once

// Empties every table of the open workspace and closes the streams they keep
// open for update, so nothing of a workspace this program lets go of stays
// in memory or open. The loaders fill the tables again.
void ClearWorkspaceStores();

// Lets go of the open workspace as if none had been opened: its queued
// saves land, its folder's lock is released, its tables are emptied, the
// header image is zeroed and the mark of a newly made workspace dropped.
// The paths named by SetWorkspacePath stay until the next one is named.
void ForgetOpenWorkspace();
