// The change events a test's actions queued for the peers.
#pragma once

#include <vector>

#include "collab/change_event_queue.h"

// Every event queued so far, oldest first; the outgoing queue is emptied.
inline std::vector<ChangeEvent> TakeQueuedEvents() {
  std::vector<ChangeEvent> out;
  while (const QueuedChange* head = g_outgoingChanges.Head()) {
    out.push_back(head->event);
    g_outgoingChanges.PopHead();
  }
  return out;
}
