#include "shell/change_applier_wiring.h"

#include "collab/apply_change.h"
#include "shell/frame_loop.h"

void InstallChangeApplier() {
  // The program tests step the frame loop through this same call; one they
  // set before the program starts stays theirs.
  if (!g_frameLoopCalls.applyIncomingChange) g_frameLoopCalls.applyIncomingChange = ApplyIncomingChange;
}
