#include "board/cases/value_sync.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/card_saves.h"
#include "board/cases/content_order.h"
#include "board/cases/made_here.h"
#include "board/cases/stamp_bound.h"
#include "board/cases/stored_case_changes.h"
#include "board/cases/value_order.h"
#include "platform/gbk.h"
#include "platform/threads.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"

namespace {

// The list only takes cases that are loaded, and only while it has room.
bool Visit(VisitedList& visited, const NodeRef& ref) {
  if (!GetCaseRecord(ref)) return false;
  return AddVisited(visited, ref);
}

// Walks on from each unvisited target of `node`; the largest depth.
int32_t WalkTargets(VisitedList& visited, const NodeRef& root, const NodeRef& node) {
  NodeRef targets[kLinkSlots];
  const int count = ReadLinkTargets(node, targets);
  int32_t deepest = 0;
  for (int i = 0; i < count; ++i) {
    // Tested at its turn, so a case reachable on two paths is taken on the first.
    if (IsVisited(visited, targets[i]) == 0 || !GetCaseRecord(targets[i])) continue;
    if (visited.count >= kVisitedCapacity) break;
    const int32_t depth = WalkFrom(visited, root, targets[i]);
    if (depth > deepest) deepest = depth;
  }
  return deepest;
}

// The source's name `i` as a copy writes it: ending inside its field on
// every peer, whatever the source held.
void SyncedName(const CaseRecord& source, int32_t i, char (&name)[16]) {
  std::memset(name, 0, sizeof name);
  GbkCopyToField(name, sizeof name,
                 std::string_view(source.valueNames[i], strnlen(source.valueNames[i], sizeof name)));
}

// An older peer's sync: the target keeps the values it has, with their ids
// and numbers, so that an edit of one crossing the sync still finds it;
// their names and stacked entries take the source's in the sync's order
// against edits. Values it lacks are made with ids every copy gives alike;
// values past the source's count go.
void CopyValuesTo(const CaseRecord& source, const NodeRef& ref, uint64_t stamp) {
  CaseRecord* target = GetCaseRecord(ref);
  if (!target || target == &source) return;
  const uint16_t count = CapAt<uint16_t>(source.valueCount, kNamedValues);
  const uint16_t own = CapAt<uint16_t>(target->valueCount, kNamedValues);
  for (uint16_t i = 0; i < count; ++i) {
    char name[16];
    SyncedName(source, i, name);
    if (i >= own) AdoptSyncedValue(*target, i, source.valueOrder[i].id);
    LandValueName(*target, i, name, source.overlayValues[i], stamp);
  }
  ClearValuesFrom(*target, count);
  target->valueCount = count;
  SaveChangedRecordWithLockHeld(ref);
}

// A step about the target's value `index` as it stands now.
ValueSyncStep StepAbout(ValueSyncStepKind kind, const NodeRef& ref, const CaseRecord& target, int32_t index) {
  ValueSyncStep step;
  step.kind = kind;
  step.target = ref;
  step.index = index;
  step.id = target.valueOrder[index].id;
  if (kind != kValueSyncDelete) std::memcpy(step.name, target.valueNames[index], sizeof step.name);
  step.entry = target.overlayValues[index];
  step.number = target.values[index];
  return step;
}

// The card's sync onto one target, as steps a peer applies by the value's
// id: each is made here by the call a peer's applier makes for it, so the
// target ends here as it does on every peer that applies the steps.
void SyncValuesInto(const CaseRecord& source, const NodeRef& ref, uint64_t stamp,
                    std::vector<ValueSyncStep>& steps) {
  CaseRecord* target = GetCaseRecord(ref);
  if (!target || target == &source) return;
  const size_t before = steps.size();
  uint64_t lastAdd = 0;
  const int32_t n = CapAt<int32_t>(source.valueCount, kNamedValues);
  const int32_t m = CapAt<int32_t>(target->valueCount, kNamedValues);
  for (int32_t i = 0; i < n; ++i) {
    char name[16];
    SyncedName(source, i, name);
    const OverlayValue& entry = source.overlayValues[i];
    int32_t at = i;
    if (i >= m) {
      // A value the target lacks, made as a local add makes one: its id
      // after every id of the list, so it goes last here.
      // Adds after the first take the next clock step over the same
      // serial, which orders after it as well and travels as "the next".
      const uint64_t id = lastAdd != 0 ? lastAdd + (uint64_t{1} << 16) : NewValueId(*target);
      if (lastAdd != 0) NoteMadeHere(id);
      lastAdd = id;
      if (!InsertNamedValue(*target, name, id)) break;
      at = FindValueById(*target, id);
      steps.push_back(StepAbout(kValueSyncAdd, ref, *target, at));
    } else if (CompareValueName(*target, i, name, entry) == 0) {
      continue;  // already the source's: nothing changes, nothing to tell
    }
    LandValueName(*target, at, name, entry, stamp);
    steps.push_back(StepAbout(kValueSyncName, ref, *target, at));
  }
  // From the last down, so that a peer going by index removes the same.
  for (int32_t i = m - 1; i >= n; --i) {
    steps.push_back(StepAbout(kValueSyncDelete, ref, *target, i));
    RemoveNamedValue(*target, i);
  }
  if (steps.size() != before) SaveChangedRecordWithLockHeld(ref);
}

// A stamp after every name stamp of the targets, so that the copy made
// here lands on each of their values.
uint64_t NewSyncStamp(const VisitedList& visited, int32_t first) {
  uint64_t last = 0;
  const int32_t n = CapAt<int32_t>(visited.count, kVisitedCapacity);
  for (int32_t i = std::max(first, 0); i < n; ++i)
    if (const CaseRecord* target = GetCaseRecord(visited.entries[i]))
      for (const uint64_t stamp : target->valueNameStamps) last = std::max(last, HeldStamp(stamp));
  return NextBoundedStamp(last);
}

// The card's command: the copy onto every target from `first` on, and what
// it changed, for the peers.
ValueSyncChanges SyncCardValues(CCaseView& view, int32_t first) {
  ValueSyncChanges changes;
  changes.source = view.ref;
  changes.linked = first == 1;
  const int32_t n = CapAt<int32_t>(view.visited.count, kVisitedCapacity);
  if (!view.record || view.record->valueCount == 0 || n <= first) return changes;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    changes.stamp = NewSyncStamp(view.visited, first);
    for (int32_t i = first; i < n; ++i)
      SyncValuesInto(*view.record, view.visited.entries[i], changes.stamp, changes.steps);
  }
  RefreshValuePages();
  return changes;
}

}  // namespace

int32_t WalkFrom(VisitedList& visited, const NodeRef& root, const NodeRef& node) {
  if (!Visit(visited, node)) return 1;
  return 1 + WalkTargets(visited, root, node);
}

int32_t WalkLinks(VisitedList& visited, const NodeRef& root) {
  visited.count = 0;
  if (!Visit(visited, root)) return 0;
  WalkTargets(visited, root, root);
  return 0;
}

int32_t CollectBoardCases(VisitedList& visited, const NodeRef& ref) {
  visited.count = 0;
  // The case's own frame: a case on another frame collects its own board.
  const BoardRecord* board = GetBoardRecord(ref.frame, ref.board);
  if (!board) return 0;
  const int32_t count = CapAt<int32_t>(static_cast<int32_t>(board->caseCount), kCaseSlots);
  for (int32_t i = 0; i < count; ++i) {
    if (i == ref.slot) continue;
    const NodeRef other{kNodeCase, ref.frame, ref.board, i};
    if (!GetCaseRecord(other)) continue;
    if (!AddVisited(visited, other)) break;
  }
  return 0;
}

void CopyValuesToList(const CaseRecord& source, const VisitedList& visited, int32_t first, uint64_t stamp) {
  const int32_t n = CapAt<int32_t>(visited.count, kVisitedCapacity);
  if (first < 0 || n <= first || source.valueCount == 0) return;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    for (int32_t i = first; i < n; ++i) CopyValuesTo(source, visited.entries[i], stamp);
  }
  RefreshValuePages();
}

void RefreshValuePages() {
  for (int32_t i = g_caseViewCount - 1; i >= 0; --i) {
    if (i >= kCaseViewOrderSize) continue;
    const int32_t slot = g_caseViewOrder[i];
    if (slot < 0 || slot >= kCaseSlots || !g_caseViews[slot]) continue;
    g_caseViews[slot]->UpdatePageScroll(kPageValues);
  }
}

int32_t WalkLinks(CCaseView& view, const NodeRef& root) { return WalkLinks(view.visited, root); }

int32_t WalkFrom(CCaseView& view, const NodeRef& root, const NodeRef& node) {
  return WalkFrom(view.visited, root, node);
}

int32_t CollectBoardCases(CCaseView& view, const NodeRef& ref) { return CollectBoardCases(view.visited, ref); }

int32_t IsVisited(const CCaseView& view, const NodeRef& ref) { return IsVisited(view.visited, ref); }

ValueSyncChanges SyncValuesToLinked(CCaseView& view) { return SyncCardValues(view, 1); }

ValueSyncChanges SyncValuesToBoard(CCaseView& view) { return SyncCardValues(view, 0); }

ValueSyncChanges WalkAndSyncLinked(CCaseView& view) {
  WalkLinks(view, view.ref);
  return SyncValuesToLinked(view);
}

ValueSyncChanges CollectAndSyncBoard(CCaseView& view) {
  CollectBoardCases(view, view.ref);
  return SyncValuesToBoard(view);
}
