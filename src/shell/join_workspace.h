// Joining a workspace another instance hosts on the local network.
#pragma once

// Starts the join of entry index of g_discoveredWorkspaces. The join
// reports through g_startLoad (state 1 and its status texts while it runs,
// back to idle when it fails) and, once the copy is made, starts the
// workspace load. The collaboration subsystem provides the join itself;
// until it does, this reports in the status text that joining is not
// available and leaves the page idle.
void StartJoinWorkspace(int index);
