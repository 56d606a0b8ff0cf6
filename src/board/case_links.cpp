/*
 * Removes one link from a case record, shifting the four parallel link arrays at the same index so
 * that they stay aligned.
 */
#include "board/case_links.h"

#include "board/case_view.h"
#include "storage/entry_list.h"

int RemoveLink(CaseRecord* record, int32_t code) {
  if (!record || code / kLinkCode != 1) return -1;
  const uint32_t i = static_cast<uint32_t>(code % kLinkCode);
  // Clamped to kLinkSlots so that the shifts never run past the arrays.
  const uint32_t count = record->linkCount < kLinkSlots ? record->linkCount : kLinkSlots;
  if (i >= count) return -1;
  RemoveEntryAt(record->links.keys, count, i);
  RemoveEntryAt(record->links.targets, count, i);
  RemoveEntryAt(record->links.anchors, count, i);
  RemoveEntryAt(record->links.attributes, count, i);
  record->linkCount = count - 1;
  return 0;
}
