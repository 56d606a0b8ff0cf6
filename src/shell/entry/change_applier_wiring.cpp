/*
 * Lets the change applier ask whether the explorer is open, and applies queued peer changes one
 * per call, requesting a redraw after each.
 */
#include "shell/entry/change_applier_wiring.h"

#include "analysis/explorer.h"
#include "collab/apply_calls.h"
#include "collab/apply_change.h"
#include "collab/change_event_queue.h"
#include "platform/window.h"

void InstallChangeApplier() {
  g_applyCalls.explorerOpen = [] { return g_explorerState >= 0; };
}

void ApplyNextIncomingChange() {
  if (IncomingChangeCount() == 0) return;
  ApplyIncomingChange();
  RequestRedraw();  // the window shows the change
}
