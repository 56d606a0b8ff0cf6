// Requests to end the program that come from outside it (SIGTERM, SIGINT,
// SIGHUP). Caught instead of ending the process on the spot, so that the
// program can finish or undo the step it is in and then end on its own.
#pragma once

// Installs the handlers (once per process; later calls do nothing).
void CatchStopSignals();

// True once one of those signals arrived.
bool StopRequested();
