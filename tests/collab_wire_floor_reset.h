// Between tests: the change events' floor (the queues and the peer count
// the builders test) and those below let go of through their owners'
// resets.
#pragma once

#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "storage_floor_reset.h"

// No change queued either way and no peer counted, so no event is built;
// then the storage floor, whose hook reset also unsets the event sender.
inline void ResetCollabWireFloor() {
  ForgetQueuedChanges();
  ForgetPeerCount();
  ResetStorageFloor();
}
