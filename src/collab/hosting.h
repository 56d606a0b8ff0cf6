// Starting and ending this instance's part in a collaboration: hosting the
// open workspace (the start-hosting command and the identity box), and
// letting go of a session no workspace carries on.
#pragma once

#include "collab/collab_server.h"

// ResetPeerTable, then StartCollabServer; on success (or when the server
// already runs) g_collabMode := 1. The server's result.
CollabServerResult StartHosting();

// Ends this instance's part in any collaboration, as before one began: the
// peers hear goodbye, the server stops (every connection with it), the
// table empties, no host is watched, and what the peers sent that no frame
// has applied is dropped, with the merge of a received version under way.
// The rest of the workspace's session (board/cases/workspace_session.h:
// what waits, the versions noted and kept, the cases kept unsaved) is the
// workspace's and stays; its close ends it. For a session no workspace
// carries on (a join that failed, a joined copy that could not be opened):
// nothing of it may reach the workspace opened next. Not while a frame loop
// applies received changes (the queue's head goes too).
void EndCollabSession();
