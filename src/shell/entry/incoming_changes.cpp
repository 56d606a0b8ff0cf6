#include "shell/entry/incoming_changes.h"

#include "collab/apply_change.h"
#include "collab/change_event_queue.h"
#include "platform/window.h"

void ApplyNextIncomingChange() {
  if (IncomingChangeCount() == 0) return;
  ApplyIncomingChange();
  RequestRedraw();  // the window shows the change
}
