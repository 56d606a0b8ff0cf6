#include "board/cases/value_order.h"

#include <algorithm>
#include <cstring>

#include "board/cases/content_order.h"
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

}  // namespace

void GiveNewValueId(CaseRecord& record, int32_t index) {
  if (index < 0 || index >= kNamedValues) return;
  uint64_t last = 0;
  for (int32_t i = 0; i < CountOf(record); ++i)
    if (i != index) last = std::max<uint64_t>(last, record.valueOrder[i].id);
  const uint64_t time = std::min(NextCaseStamp(last >> kIdSerialBits), kLastIdTime);
  record.valueOrder[index] = NamedValueOrder{(time << kIdSerialBits) | NextSerial(), 0};
}

void StampValueEdit(CaseRecord& record, int32_t index) {
  if (index < 0 || index >= kNamedValues) return;
  record.valueOrder[index].changed = NextCaseStamp(record.valueOrder[index].changed);
}

int32_t FindValueById(const CaseRecord& record, uint64_t id) {
  if (id == 0) return -1;
  for (int32_t i = 0; i < CountOf(record); ++i)
    if (record.valueOrder[i].id == id) return i;
  return -1;
}

bool InsertNamedValue(CaseRecord& record, const char (&name)[16], uint64_t id) {
  const int32_t count = CountOf(record);
  if (count >= kNamedValues) return false;
  const OverlayValue cleared{};
  int32_t at = 0;
  while (at < count) {
    const uint64_t other = record.valueOrder[at].id;
    if (other > id || (other == id && CompareValueBytes(record, at, name, 0, cleared) < 0)) break;
    ++at;
  }
  const size_t later = static_cast<size_t>(count - at);
  std::memmove(record.valueNames[at + 1], record.valueNames[at], later * sizeof record.valueNames[0]);
  std::memmove(&record.values[at + 1], &record.values[at], later * sizeof record.values[0]);
  std::memmove(&record.overlayValues[at + 1], &record.overlayValues[at],
               later * sizeof record.overlayValues[0]);
  std::memmove(&record.valueOrder[at + 1], &record.valueOrder[at], later * sizeof record.valueOrder[0]);
  std::memcpy(record.valueNames[at], name, sizeof name);
  record.values[at] = 0;
  record.overlayValues[at] = cleared;
  record.valueOrder[at] = NamedValueOrder{id, 0};
  record.valueCount = static_cast<uint16_t>(count + 1);
  return true;
}

int CompareValueEdit(const CaseRecord& record, int32_t index, const char (&name)[16], int32_t value,
                     const OverlayValue& entry) {
  if (index < 0 || index >= kNamedValues) return 1;
  return CompareValueBytes(record, index, name, value, entry);
}
