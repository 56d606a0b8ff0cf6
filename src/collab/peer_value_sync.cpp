#include "collab/peer_value_sync.h"

#include <cstring>

#include "board/case_slots.h"
#include "collab/apply_steps.h"
#include "platform/gbk.h"
#include "platform/threads.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/related_nodes.h"

SyncVisitedList g_syncVisited;
NodeRef g_syncRoot{};

namespace {

// False when the list is full: the walk stops growing there.
bool AppendVisited(const NodeRef& node) {
  if (g_syncVisited.count >= kSyncVisitedCapacity) return false;
  g_syncVisited.entries[g_syncVisited.count++] = node;
  return true;
}

// The copy of the root's values into one target, saved at once.
void CopyValuesTo(const CaseRecord& source, const NodeRef& target) {
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(target);
  if (!record || record == &source) return;
  const uint16_t count = CapAt<uint16_t>(source.valueCount, kNamedValues);
  for (uint16_t j = 0; j < count; ++j) {
    const char* name = source.valueNames[j];
    GbkCopyToField(record->valueNames[j], sizeof record->valueNames[j],
                   std::string_view(name, strnlen(name, sizeof source.valueNames[j])));
    record->overlayValues[j] = source.overlayValues[j];
  }
  record->valueCount = count;
  SaveCaseRecord(0, target);
}

// The root's record when it holds values.
const CaseRecord* RootWithValues() {
  const CaseRecord* root = GetCaseRecord(g_syncRoot);
  return root && root->valueCount > 0 ? root : nullptr;
}

}  // namespace

int32_t CollectCaseLinks(NodeRef* destination, const NodeRef& node) {
  if (node.kind != kNodeCase) return 0;
  return ReadLinkTargets(node, destination);
}

int32_t SameCaseLocation(const NodeRef& a, const NodeRef& b) {
  return a.frame == b.frame && a.board == b.board && a.slot == b.slot ? 0 : -1;
}

int32_t IsSyncVisited(const NodeRef& node) {
  for (int32_t i = 0; i < g_syncVisited.count; ++i)
    if (SameCaseLocation(g_syncVisited.entries[i], node) == 0) return 0;
  return -1;
}

void StartLinkedWalk(const NodeRef& root) {
  g_syncVisited.count = 0;
  AppendVisited(root);
  g_syncRoot = root;
  NodeRef targets[kLinkSlots];
  const int32_t n = CollectCaseLinks(targets, root);
  for (int32_t i = 0; i < n; ++i)
    if (IsSyncVisited(targets[i]) != 0) VisitLinkedCase(root, targets[i]);
}

int32_t VisitLinkedCase(const NodeRef& root, const NodeRef& node) {
  if (!AppendVisited(node)) return 0;
  NodeRef targets[kLinkSlots];
  const int32_t n = CollectCaseLinks(targets, node);
  int32_t deepest = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (IsSyncVisited(targets[i]) == 0) continue;
    const int32_t depth = VisitLinkedCase(root, targets[i]);
    if (depth > deepest) deepest = depth;
  }
  return 1 + deepest;
}

void CollectBoardCasesForSync(const NodeRef& source) {
  g_syncRoot = source;
  g_syncVisited.count = 0;
  const BoardRecord* board = GetBoardRecord(source.frame, source.board);
  if (!board) return;
  const int32_t n = BoardCaseCount(*board);
  for (int32_t i = 0; i < n; ++i) {
    if (i == source.slot) continue;
    if (!AppendVisited(NodeRef{kNodeCase, source.frame, source.board, i})) break;
  }
}

void CopyValuesToVisited() {
  if (g_syncVisited.count <= 1) return;
  const CaseRecord* root = RootWithValues();
  if (!root) return;
  for (int32_t i = 1; i < g_syncVisited.count; ++i) CopyValuesTo(*root, g_syncVisited.entries[i]);
}

void CopyValuesToBoard() {
  if (g_syncVisited.count <= 0) return;
  const CaseRecord* root = RootWithValues();
  if (!root) return;
  for (int32_t i = 0; i < g_syncVisited.count; ++i) CopyValuesTo(*root, g_syncVisited.entries[i]);
}

// The event names the case by its key; the copy runs on the stored records
// for a shown board as well, which is what the shown card's command does
// to them, and the shown cards' values pages are measured again after.
ApplyResult ApplyValueSync(const ChangeEvent& event, const NodeRef& ref) {
  if (event.code == SYNC_LINKED_VALUES) {
    StartLinkedWalk(ref);
    if (g_syncVisited.count > 1) CopyValuesToVisited();
  } else {
    CollectBoardCasesForSync(ref);
    if (g_syncVisited.count > 0) CopyValuesToBoard();
  }
  RefreshValuePages();
  return kApplyDone;
}
