#include "shell/entry/incoming_changes.h"

#include "board/cases/held_changes.h"
#include "collab/apply_change.h"
#include "collab/change_event_queue.h"
#include "platform/window.h"

void ApplyNextIncomingChange() {
  // The changes kept for a card held for want of room land once it stands,
  // though nothing comes any more (the collaboration ended, a restart).
  const size_t held = HeldCardChangeCount();
  const bool incoming = IncomingChangeCount() > 0;
  if (!incoming && held == 0) return;
  ApplyIncomingChange();
  if (incoming || HeldCardChangeCount() != held) RequestRedraw();  // the window shows the change
}
