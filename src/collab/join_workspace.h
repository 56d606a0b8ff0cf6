// Joining a workspace another instance hosts on the local network.
#pragma once

// Starts the join of entry index of g_discoveredWorkspaces; it reports
// through g_joinStatus (kJoining and its texts while it runs, kIdle and a
// message when it fails). The join itself comes with the peer mesh; until
// then this reports that joining is not available and stays idle.
void StartJoinWorkspace(int index);
