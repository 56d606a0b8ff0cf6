// The command set's call points joined to the panels and services they
// reach, and the panels' own buttons joined to the command set.
#pragma once

// Sets every field of g_commandCalls, the board manager's and the right
// bar's command buttons and the bars' menu call. Called by InstallCommands.
void InstallCommandTargets();

// The explorer's share of them (called by InstallCommandTargets).
void InstallExplorerCommandTargets();
