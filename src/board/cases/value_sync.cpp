#include "board/cases/value_sync.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/card_saves.h"
#include "board/cases/content_order.h"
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

// The target keeps the values it has, with their ids and numbers, so that
// an edit of one crossing the sync still finds it; their names and
// stacked entries take the source's in the sync's order against edits.
// Values it lacks are made with ids every copy gives alike; values past the
// source's count go.
void CopyValuesTo(const CaseRecord& source, const NodeRef& ref, uint64_t stamp) {
  CaseRecord* target = GetCaseRecord(ref);
  if (!target || target == &source) return;
  const uint16_t count = CapAt<uint16_t>(source.valueCount, kNamedValues);
  const uint16_t own = CapAt<uint16_t>(target->valueCount, kNamedValues);
  for (uint16_t i = 0; i < count; ++i) {
    // Names end inside their field on every peer, whatever the source held.
    char name[16] = {};
    GbkCopyToField(name, sizeof name,
                   std::string_view(source.valueNames[i], strnlen(source.valueNames[i], sizeof name)));
    if (i >= own) AdoptSyncedValue(*target, i, source.valueOrder[i].id);
    TakeSyncedName(*target, i, name, source.overlayValues[i], stamp);
  }
  ClearValuesFrom(*target, count);
  target->valueCount = count;
  SaveChangedRecordWithLockHeld(ref);
}

// A stamp after every name stamp of the targets, so that the copy made
// here lands on each of their values as it does on every peer.
uint64_t NewSyncStamp(const VisitedList& visited, int32_t first) {
  uint64_t last = 0;
  const int32_t n = CapAt<int32_t>(visited.count, kVisitedCapacity);
  for (int32_t i = std::max(first, 0); i < n; ++i)
    if (const CaseRecord* target = GetCaseRecord(visited.entries[i]))
      for (const uint64_t stamp : target->valueNameStamps) last = std::max(last, stamp);
  return NextCaseStamp(last);
}

// The card's command: a new stamp, returned for the event that tells the
// peers.
uint64_t SyncCardValues(CCaseView& view, int32_t first) {
  if (!view.record || view.record->valueCount == 0) return 0;
  uint64_t stamp = 0;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    stamp = NewSyncStamp(view.visited, first);
  }
  CopyValuesToList(*view.record, view.visited, first, stamp);
  return stamp;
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

uint64_t SyncValuesToLinked(CCaseView& view) { return SyncCardValues(view, 1); }

uint64_t SyncValuesToBoard(CCaseView& view) { return SyncCardValues(view, 0); }
