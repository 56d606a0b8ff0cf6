// Between tests: the platform and storage floors and every hook let go of
// through their owners' resets, so a fixture names no global of its own.
#pragma once

#include "platform/hook_tables.h"
#include "platform/pending_char.h"
#include "storage/capacities.h"
#include "storage/folder_sync.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/worker_pool.h"
#include "storage/workspace_stores.h"

// Every listed hook unset, no half character waiting.
inline void ResetPlatformFloor() {
  UnsetListedHooks();
  DropPendingChar();
}

// No workspace open, its queued writes landed, no seam of the store set,
// the limits at their start-up values; then the platform floor. The paths
// a test names (SetWorkspacePath, g_workspaceRoot) stay for it to name
// again.
inline void ResetStorageFloor() {
  ReleaseStoreWriterSeams();  // a held writer would never finish below
  RefuseFolderSyncQueue(false);
  SetWorkerPoolFault(nullptr);
  ForgetOpenWorkspace();
  ClearStoreFileSeams();
  ResetCapacities();
  ResetPlatformFloor();
}
