#include "shell/change_applier_wiring.h"

#include "collab/apply_change.h"
#include "shell/frame_loop.h"

void InstallChangeApplier() { g_frameLoopCalls.applyIncomingChange = ApplyIncomingChange; }
