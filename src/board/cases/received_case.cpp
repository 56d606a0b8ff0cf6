/*
 * Checks a case record received from a peer field by field, so that each count is bounded before
 * any loop indexes the arrays by it.
 */
#include "board/cases/received_case.h"

#include <cstring>

#include "storage/capacities.h"
#include "storage/case_grid.h"

namespace {

// True only when a NUL lies inside the array, so reading the field as a string stops within it; a
// four-byte field holding "abcd" fails.
template <size_t N>
bool Terminated(const char (&field)[N]) {
  return std::memchr(field, '\0', N) != nullptr;
}

bool SoundTarget(const NodeRef& ref) {
  return ref.kind == kNodeCase && CaseGrid::InRange(ref.frame, ref.board, ref.slot);
}

}  // namespace

bool ReceivedCaseIsSound(const CaseRecord& record) {
  if (record.status > STATUS_WARNING) return false;
  if (record.pictureSlot >= kContentSlots) return false;
  if (record.markerCount > kMapMarkers) return false;
  if (record.linkCount > static_cast<uint32_t>(kLinkSlots)) return false;
  if (record.valueCount > kNamedValues) return false;
  if (!IsCaseKind(record.ownKey.kind) || !Terminated(record.title)) return false;
  // Safe to index only because markerCount and linkCount were bounded above.
  for (uint16_t m = 0; m < record.markerCount; ++m)
    if (!Terminated(record.markers[m].name)) return false;
  for (uint32_t i = 0; i < record.linkCount; ++i)
    if (!SoundTarget(record.links.targets[i])) return false;
  return true;
}
