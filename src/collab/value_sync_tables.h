// The source tables of the value syncs this copy is receiving: the names
// and stacked entries a sync's first events carry, kept by the sync's id
// for the steps of its later events, which name them by their place.
// Events from one peer arrive in the order it sent them, so a table is here
// before the steps that use it; a sync whose table this copy did not get
// (it joined in between, or the events were lost) finds none, and its steps
// that need it are not applied, rather than applied with another sync's
// names. The last few syncs' tables are kept, so that syncs of several
// peers arriving interleaved each find their own.
//
// Main thread only, where received changes are applied.
#pragma once

#include <cstdint>

#include "collab/value_sync_bytes.h"

// Keeps entry `index` of sync `syncId`'s table (an id of 0 keeps nothing).
void KeepSyncTableEntry(uint64_t syncId, int32_t index, const SyncedName& named);
// Entry `index` of sync `syncId`'s table, or null when it did not arrive.
const SyncedName* SyncTableEntry(uint64_t syncId, int32_t index);
// Every kept table dropped, as before any sync arrived (tests).
void ForgetSyncTables();
