#include "collab/value_sync_tables.h"

#include <array>

namespace {

// More than the syncs the peers of one workspace can have on their way at
// once: each peer's events arrive in order, so a peer's earlier sync is
// applied whole before its next one starts.
constexpr int kKeptTables = 16;

struct SyncTable {
  uint64_t syncId = 0;
  uint64_t lastUse = 0;
  uint32_t held = 0;  // a bit per entry that arrived
  std::array<SyncedName, kNamedValues> entries{};
};
static_assert(kNamedValues <= 32);

std::array<SyncTable, kKeptTables> g_tables;
uint64_t g_uses = 0;

SyncTable* Find(uint64_t syncId) {
  if (syncId == 0) return nullptr;
  for (SyncTable& table : g_tables)
    if (table.syncId == syncId) return &table;
  return nullptr;
}

}  // namespace

void KeepSyncTableEntry(uint64_t syncId, int32_t index, const SyncedName& named) {
  if (syncId == 0 || index < 0 || index >= kNamedValues) return;
  SyncTable* table = Find(syncId);
  if (!table) {
    // The table used longest ago makes room.
    table = &g_tables[0];
    for (SyncTable& other : g_tables)
      if (other.lastUse < table->lastUse) table = &other;
    *table = SyncTable{};
    table->syncId = syncId;
  }
  table->lastUse = ++g_uses;
  table->entries[index] = named;
  table->held |= uint32_t{1} << index;
}

void ForgetSyncTables() {
  g_tables.fill(SyncTable{});
  g_uses = 0;
}

const SyncedName* SyncTableEntry(uint64_t syncId, int32_t index) {
  SyncTable* table = Find(syncId);
  if (!table || index < 0 || index >= kNamedValues || !(table->held & (uint32_t{1} << index))) return nullptr;
  table->lastUse = ++g_uses;
  return &table->entries[index];
}
