// The bytes a card's value sync travels in between copies of this program,
// inside the spare bytes of the events that carry it (peer_value_sync.h).
//
// Every name and stacked entry a sync writes is one of the source's, the
// same for every target, so the source's entries travel once, as a table
// at the head of the sync's events, and each target's steps name the entry
// they write by its place in that table. A target's part is its place, its
// key and its steps; a step says what it does (write a name, add a value,
// delete one), the value's index and id (most of them "the next" of the step
// before) and where its name comes from: the table's entry at its index,
// another entry of the table, or written out in the step itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/cases/value_sync.h"
#include "collab/change_event.h"
#include "storage/case_record.h"

// A name and stacked entry as a sync writes them.
struct SyncedName {
  char name[16] = {};
  OverlayValue entry{};
};
bool SameSyncedName(const SyncedName& a, const SyncedName& b);

// Where a step's name and entry come from.
inline constexpr int32_t kNameAtIndex = -1;  // the table's entry at the step's index
inline constexpr int32_t kNameWritten = -2;  // written out in the step

// One step of a target's part as it travels. `tableIndex` is an entry of
// the table, kNameAtIndex or kNameWritten (then `named` holds it).
struct CarriedStep {
  ValueSyncStepKind kind = kValueSyncName;
  int32_t index = 0;
  uint64_t id = 0;
  int32_t tableIndex = kNameWritten;
  SyncedName named;
};

// The spare bytes of an event (the text, name, link, x and y fields and the
// move field's free middle), written or read as one run.
inline constexpr size_t kCarrierCapacity = 384;
class CarrierBytes {
 public:
  explicit CarrierBytes(const ChangeEvent& event);
  explicit CarrierBytes(ChangeEvent& event);
  bool Get(void* p, size_t n);
  // Writes the whole run from the start; false when it does not fit.
  bool PutAll(const std::vector<uint8_t>& bytes);

 private:
  const uint8_t* base_;
  uint8_t* out_ = nullptr;
  size_t used_ = 0;
};

// Appends a table entry: its place in the table and the name and entry.
void PutTableEntry(int32_t tableIndex, const SyncedName& named, std::vector<uint8_t>& out);
// Reads one; false when the bytes end inside it.
bool GetTableEntry(CarrierBytes& bytes, int32_t* tableIndex, SyncedName* named);

// A target's part: its place, its key, then as many of `steps` from `from`
// on as fit `room` bytes (at least one). Returns where the next part
// starts.
size_t PutTargetPart(const NodeRef& target, const ObjectKey& key, const std::vector<CarriedStep>& steps,
                     size_t from, size_t room, std::vector<uint8_t>& out);
// Reads a part; false when the bytes end inside it or a step is unsound.
bool GetTargetPart(CarrierBytes& bytes, NodeRef* target, ObjectKey* key, std::vector<CarriedStep>* steps);
