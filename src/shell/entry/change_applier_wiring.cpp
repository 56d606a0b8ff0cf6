#include "shell/entry/change_applier_wiring.h"

#include "analysis/explorer.h"
#include "collab/apply_calls.h"
#include "collab/apply_change.h"
#include "collab/change_event_queue.h"
#include "platform/window.h"
#include "shell/entry/frame_loop.h"

void InstallChangeApplier() {
  // The program tests step the frame loop through this same call; one they
  // set before the program starts stays theirs.
  if (!g_frameLoopCalls.applyIncomingChange)
    g_frameLoopCalls.applyIncomingChange = [] {
      if (IncomingChangeCount() == 0) return;
      ApplyIncomingChange();
      RequestRedraw();  // the window shows the change
    };
}
