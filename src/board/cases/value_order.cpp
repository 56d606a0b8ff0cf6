#include "board/cases/value_order.h"

#include <algorithm>
#include <cstring>

#include "board/cases/content_order.h"
#include "board/cases/made_here.h"
#include "board/cases/stamp_bound.h"
#include "board/cases/stored_case_changes.h"
#include "platform/gbk.h"
#include "storage/capacities.h"
#include "storage/random.h"

namespace {

// An id is a time over a random serial, as an object key is: two copies
// adding a value within one step of the clock still give different ids,
// so a later edit or delete finds one value on every copy.
constexpr int kIdSerialBits = 16;
// The time part stays below this, so a peer's made-up id at the very end
// never makes a new id wrap round to order first.
constexpr uint64_t kLastIdTime = (uint64_t{1} << (64 - kIdSerialBits)) - 1;

int32_t CountOf(const CaseRecord& record) { return CapAt<int32_t>(record.valueCount, kNamedValues); }

int Sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

int CompareValueBytes(const CaseRecord& record, int32_t index, const char (&name)[16], int32_t value,
                      const OverlayValue& entry) {
  if (int c = std::memcmp(name, record.valueNames[index], sizeof name)) return Sign(c);
  if (value != record.values[index]) return value < record.values[index] ? -1 : 1;
  return Sign(std::memcmp(&entry, &record.overlayValues[index], sizeof entry));
}

bool HoldsId(const CaseRecord& record, int32_t before, uint64_t id) {
  for (int32_t i = 0; i < before; ++i)
    if (record.valueOrder[i].id == id) return true;
  return false;
}

// An id later than every id of the list but value `except`'s.
uint64_t IdAfterAllBut(const CaseRecord& record, int32_t except) {
  uint64_t last = 0;
  for (int32_t i = 0; i < CountOf(record); ++i)
    if (i != except) last = std::max<uint64_t>(last, record.valueOrder[i].id);
  const uint64_t time = std::min(NextCaseStamp(last >> kIdSerialBits), kLastIdTime);
  return (time << kIdSerialBits) | NextSerial();
}

}  // namespace

void GiveNewValueId(CaseRecord& record, int32_t index) {
  if (index < 0 || index >= kNamedValues) return;
  record.valueOrder[index] = NamedValueOrder{IdAfterAllBut(record, index), 0};
  NoteMadeHere(record.valueOrder[index].id);
  record.valueNameStamps[index] = 0;
}

uint64_t NewValueId(const CaseRecord& record) {
  const uint64_t id = IdAfterAllBut(record, -1);
  NoteMadeHere(id);
  return id;
}

void StampValueEdit(CaseRecord& record, int32_t index) {
  if (index < 0 || index >= kNamedValues) return;
  const uint64_t stamp = NextBoundedStamp(
      std::max(HeldStamp(record.valueOrder[index].changed), HeldStamp(record.valueNameStamps[index])));
  record.valueOrder[index].changed = stamp;
  record.valueNameStamps[index] = stamp;
}

int32_t FindValueById(const CaseRecord& record, uint64_t id) {
  if (id == 0) return -1;
  for (int32_t i = 0; i < CountOf(record); ++i)
    if (record.valueOrder[i].id == id) return i;
  return -1;
}

bool InsertNamedValue(CaseRecord& record, const char (&name)[16], uint64_t id) {
  int32_t count = CountOf(record);
  const OverlayValue cleared{};
  int32_t at = 0;
  while (at < count) {
    const uint64_t other = record.valueOrder[at].id;
    if (other > id || (other == id && CompareValueBytes(record, at, name, 0, cleared) < 0)) break;
    ++at;
  }
  if (count >= kNamedValues) {
    // A full list keeps the values that order first, whatever order the
    // adds arrive in: the last one makes room for a value before it.
    if (at >= count) return false;
    TellIfMadeHereLeaves(record.valueOrder[count - 1].id, record, ListElement::kValue,
                         FieldText(record.valueNames[count - 1], sizeof record.valueNames[0]));
    RemoveNamedValue(record, count - 1);
    count = CountOf(record);
  }
  const size_t later = static_cast<size_t>(count - at);
  std::memmove(record.valueNames[at + 1], record.valueNames[at], later * sizeof record.valueNames[0]);
  std::memmove(&record.values[at + 1], &record.values[at], later * sizeof record.values[0]);
  std::memmove(&record.overlayValues[at + 1], &record.overlayValues[at],
               later * sizeof record.overlayValues[0]);
  std::memmove(&record.valueOrder[at + 1], &record.valueOrder[at], later * sizeof record.valueOrder[0]);
  std::memmove(&record.valueNameStamps[at + 1], &record.valueNameStamps[at],
               later * sizeof record.valueNameStamps[0]);
  std::memcpy(record.valueNames[at], name, sizeof name);
  record.values[at] = 0;
  record.overlayValues[at] = cleared;
  record.valueOrder[at] = NamedValueOrder{id, 0};
  record.valueNameStamps[at] = 0;
  record.valueCount = static_cast<uint16_t>(count + 1);
  return true;
}

int CompareValueNumber(const CaseRecord& record, int32_t index, int32_t value) {
  if (index < 0 || index >= kNamedValues) return 1;
  return value < record.values[index] ? -1 : value > record.values[index] ? 1 : 0;
}

int CompareValueName(const CaseRecord& record, int32_t index, const char (&name)[16], const OverlayValue& entry) {
  if (index < 0 || index >= kNamedValues) return 1;
  if (int c = std::memcmp(name, record.valueNames[index], sizeof name)) return Sign(c);
  return Sign(std::memcmp(&entry, &record.overlayValues[index], sizeof entry));
}

bool LandValueName(CaseRecord& record, int32_t index, const char (&name)[16], const OverlayValue& entry,
                   uint64_t stamp) {
  if (index < 0 || index >= kNamedValues) return false;
  if (!FieldChangeOrdersAfter(stamp, CompareValueName(record, index, name, entry), record.valueNameStamps[index]))
    return false;
  std::memcpy(record.valueNames[index], name, sizeof name);
  record.overlayValues[index] = entry;
  if (stamp != 0) record.valueNameStamps[index] = stamp;
  return true;
}

void AdoptSyncedValue(CaseRecord& record, int32_t index, uint64_t sourceId) {
  if (index < 0 || index >= kNamedValues) return;
  uint64_t id = sourceId;
  // Id 0 (a value from before the ids) stays 0: changes of it go by index.
  while (id != 0 && HoldsId(record, index, id)) ++id;
  record.valueOrder[index] = NamedValueOrder{id, 0};
  record.valueNameStamps[index] = 0;
}

void ClearValuesFrom(CaseRecord& record, int32_t index) {
  const int32_t count = CountOf(record);
  if (index < 0 || index >= count) return;
  const size_t n = static_cast<size_t>(count - index);
  std::memset(record.valueNames[index], 0, n * sizeof record.valueNames[0]);
  std::memset(&record.values[index], 0, n * sizeof record.values[0]);
  std::memset(&record.overlayValues[index], 0, n * sizeof record.overlayValues[0]);
  std::memset(&record.valueOrder[index], 0, n * sizeof record.valueOrder[0]);
  std::memset(&record.valueNameStamps[index], 0, n * sizeof record.valueNameStamps[0]);
}
