// Wires the collaboration into the program: the peer list panel, the send
// pass, and what a finished join starts.
#pragma once

// Called once at the start of the program, before PrepareProgram.
void InstallCollaboration();

// The start-up tables: a cleared peer table, no discovered workspaces, the
// join folder, and the change events sent to the peers.
void PrepareCollaboration();
