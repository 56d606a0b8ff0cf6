/*
 * Fills a card's visited list, by a depth-first walk of links from the root or by collecting every
 * other case of its board, and copies the card's named values to the listed cases. Call a walk or
 * collection first: the sync functions only read the list. Copies and saves run under
 * g_caseStoreLock; the value pages of the shown cards are reset after the lock is released.
 */
#include "board/value_sync.h"

#include <cstring>

#include "board/case_view.h"
#include "board/case_view_tables.h"
#include "platform/threads.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/related_nodes.h"

namespace {

// The visited list only takes cases that are loaded, and only while it has room.
bool Visit(CCaseView& view, const NodeRef& ref) {
  // An unloaded case returns false before AddVisited, so it neither enters the list nor gets its
  // links walked.
  if (!GetCaseRecord(ref)) return false;
  return AddVisited(&view, ref);
}

void CopyValuesTo(const CaseRecord& source, const NodeRef& ref) {
  CaseRecord* target = GetCaseRecord(ref);
  // WalkLinks leaves the root itself at visited[0], so syncing from 0 reaches the source record;
  // that entry is skipped here.
  if (!target || target == &source) return;
  // Only names and stacked amounts are copied; the target's count becomes the source's, capped at
  // kNamedValues.
  const uint16_t count = CapAt<uint16_t>(source.valueCount, kNamedValues);
  for (uint16_t i = 0; i < count; ++i) {
    std::memcpy(target->valueNames[i], source.valueNames[i], sizeof target->valueNames[i]);
    std::memcpy(&target->overlayValues[i], &source.overlayValues[i], sizeof target->overlayValues[i]);
  }
  target->valueCount = count;
  // Runs with the store lock held by SyncFrom.
  SaveCaseRecord(0, ref);
}

void ResetValuePages() {
  // Walks the order list back to front, skipping positions past the order array and slots that are
  // out of range or hold no view.
  for (int32_t i = g_caseViewCount - 1; i >= 0; --i) {
    if (i >= kCaseViewOrderSize) continue;
    const int32_t slot = g_caseViewOrder[i];
    if (slot < 0 || slot >= kCaseSlots || !g_caseViews[slot]) continue;
    g_caseViews[slot]->UpdatePageScroll(kPageValues);
  }
}

// A card without a record or without values copies nothing and resets no pages.
void SyncFrom(CCaseView& view, int32_t first) {
  if (!view.record || view.record->valueCount == 0) return;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    const int32_t n = CapAt<int32_t>(view.visitedCount, kVisitedCapacity);
    for (int32_t i = first; i < n; ++i) CopyValuesTo(*view.record, view.visited[i]);
  }
  ResetValuePages();
}

}  // namespace

// Note the inverted result: 0 means found, so callers test for == 0. The count is capped at
// kVisitedCapacity.
int32_t IsVisited(const CCaseView& view, const NodeRef& ref) {
  const int32_t n = CapAt<int32_t>(view.visitedCount, kVisitedCapacity);
  for (int32_t i = 0; i < n; ++i)
    if (SameCase(view.visited[i], ref)) return 0;
  return -1;
}

// Returns 1 even when the node was not added. Example: B links to C only, both loaded: WalkFrom(C)
// gives 1, so WalkFrom(B) gives 2.
int32_t WalkFrom(CCaseView& view, const NodeRef& root, const NodeRef& node) {
  if (!Visit(view, node)) return 1;
  NodeRef targets[kLinkSlots];
  const int count = ReadLinkTargets(node, targets);
  int32_t deepest = 0;
  for (int i = 0; i < count; ++i) {
    // Tested at its turn, so a case reachable on two paths is taken on the first.
    if (IsVisited(view, targets[i]) == 0 || !GetCaseRecord(targets[i])) continue;
    // A full list stops the remaining targets from being tried at all.
    if (view.visitedCount >= kVisitedCapacity) break;
    const int32_t depth = WalkFrom(view, root, targets[i]);
    if (depth > deepest) deepest = depth;
  }
  return 1 + deepest;
}

int32_t WalkLinks(CCaseView& view, const NodeRef& root) {
  view.visitedCount = 0;
  // Clearing the count first makes the root visited[0]; an unloaded root leaves the list empty.
  if (!Visit(view, root)) return 0;
  NodeRef targets[kLinkSlots];
  const int count = ReadLinkTargets(root, targets);
  int32_t deepest = 0;
  for (int i = 0; i < count; ++i) {
    if (IsVisited(view, targets[i]) == 0 || !GetCaseRecord(targets[i])) continue;
    if (view.visitedCount >= kVisitedCapacity) break;
    const int32_t depth = WalkFrom(view, root, targets[i]);
    if (depth > deepest) deepest = depth;
  }
  return 0;
}

int32_t CollectBoardCases(CCaseView& view, const NodeRef& ref) {
  view.visitedCount = 0;
  // The case's own frame: a case on another frame collects its own board.
  const BoardRecord* board = GetBoardRecord(ref.frame, ref.board);
  if (!board) return 0;
  const int32_t count = CapAt<int32_t>(static_cast<int32_t>(board->caseCount), kCaseSlots);
  for (int32_t i = 0; i < count; ++i) {
    // The case itself is left out, so visited[0] is another case, unlike after WalkLinks.
    if (i == ref.slot) continue;
    const NodeRef other{kNodeCase, ref.frame, ref.board, i};
    if (!GetCaseRecord(other)) continue;
    // Stops at the first refused add, the list being full.
    if (!AddVisited(&view, other)) break;
  }
  return 0;
}

void SyncValuesToLinked(CCaseView& view) {
  // After WalkLinks, visited[0] is the root itself, so fewer than two entries means nothing linked
  // to copy to.
  if (view.visitedCount < 2) return;
  SyncFrom(view, 1);
}

void SyncValuesToBoard(CCaseView& view) {
  if (view.visitedCount < 1) return;
  SyncFrom(view, 0);
}
