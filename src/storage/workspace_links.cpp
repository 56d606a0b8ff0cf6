// The load's second pass over the case links: every link is checked against
// the case it was made to, found again by its key when its slot moved.
#include <string>

#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_key_index.h"
#include "storage/case_store.h"
#include "storage/entry_list.h"
#include "storage/frame_board.h"
#include "storage/repair_backup.h"
#include "storage/store_file.h"
#include "storage/workspace_load.h"

namespace {

// Removes link i: the entries after it move down one place in all four
// arrays and the freed last entries are zeroed.
void DropLink(CaseRecord* record, uint32_t i) {
  uint32_t count = record->linkCount;
  CaseLinkArrays& links = record->links;
  RemoveEntryAt(links.keys, count, i);
  RemoveEntryAt(links.targets, count, i);
  RemoveEntryAt(links.anchors, count, i);
  RemoveEntryAt(links.attributes, count, i);
  record->linkCount = count - 1;
}

enum class LinkState : uint8_t { kCurrent, kMoved, kGone };

// Where link i of a record points now. A link's key is a copy of its
// target's key, serial included, so the serial tells apart two cases made
// in the same second. Its target slot holds that case: current. Another
// slot holds it: moved, *where says which (a case dropped from a board
// shifts every later slot of that board). No loaded case holds it: gone.
LinkState CheckLink(const CaseRecord& record, uint32_t i, const CaseKeyIndex& index,
                    NodeRef* where) {
  const ObjectKey& key = record.links.keys[i];
  const CaseRecord* at = GetCaseRecord(record.links.targets[i]);
  if (at && SameObjectKey(at->ownKey, key)) return LinkState::kCurrent;
  const NodeRef* found = index.Find(key);
  if (!found) return LinkState::kGone;
  *where = *found;
  return LinkState::kMoved;
}

}  // namespace

LoadResult ValidateCaseLinks(CaseRecord* record, const NodeRef& ref, const CaseKeyIndex& index) {
  if (!record) return kLoadDone;
  // Written only when out of range: a record without links keeps the page
  // of its link arrays untouched (record_memory.h).
  if (record->linkCount > static_cast<uint32_t>(kLinkSlots)) record->linkCount = kLinkSlots;
  uint32_t moved = 0;
  uint32_t dropped = 0;
  uint32_t i = 0;
  while (i < record->linkCount) {
    NodeRef where{};
    switch (CheckLink(*record, i, index, &where)) {
      case LinkState::kCurrent:
        ++i;
        break;
      case LinkState::kMoved:
        record->links.targets[i] = where;
        ++moved;
        ++i;
        break;
      case LinkState::kGone:
        DropLink(record, i);
        ++dropped;
        break;
    }
  }
  if (moved == 0 && dropped == 0) return kLoadDone;

  std::string path;
  ObjectKeyToPath(record->ownKey.kind, &path, &record->ownKey, 0);
  if (!BackUpBeforeRepair(path) || SaveCaseRecord(0, ref) != kCaseOk) return kLoadNotWritten;
  NoteRepair(FormatText("%u 个链接按目标的键改指其新位置，%u 个链接的目标已不存在而删除", moved,
                        dropped),
             path);
  return kLoadDone;
}

LoadResult ValidateCaseLinks(CaseRecord* record, const NodeRef& ref) {
  return ValidateCaseLinks(record, ref, CaseKeyIndex::OfLoadedCases());
}

LoadResult ValidateAllCaseLinks() {
  CaseKeyIndex index = CaseKeyIndex::OfLoadedCases();
  LoadResult result = kLoadDone;
  ForEachLoadedCase([&](const NodeRef& ref, CaseRecord* record) {
    if (ValidateCaseLinks(record, ref, index) != kLoadDone) result = kLoadNotWritten;
  });
  return result;
}
