#include "collab/peer_value_sync.h"

#include "board/cases/value_sync.h"
#include "collab/apply_steps.h"
#include "storage/case_grid.h"

VisitedList g_syncVisited;
NodeRef g_syncRoot{};

namespace {

void CopyFromRoot(int32_t first) {
  if (const CaseRecord* root = GetCaseRecord(g_syncRoot)) CopyValuesToList(*root, g_syncVisited, first);
}

}  // namespace

void StartLinkedWalk(const NodeRef& root) {
  g_syncRoot = root;
  WalkLinks(g_syncVisited, root);
}

void CollectBoardCasesForSync(const NodeRef& source) {
  g_syncRoot = source;
  CollectBoardCases(g_syncVisited, source);
}

void CopyValuesToVisited() { CopyFromRoot(1); }

void CopyValuesToBoard() { CopyFromRoot(0); }

// The event names the case by its key; the copy runs on the stored records
// for a shown board as well, which is what the shown card's command does
// to them.
ApplyResult ApplyValueSync(const ChangeEvent& event, const NodeRef& ref) {
  if (event.code == SYNC_LINKED_VALUES) {
    StartLinkedWalk(ref);
    if (g_syncVisited.count > 1) CopyValuesToVisited();
  } else {
    CollectBoardCasesForSync(ref);
    if (g_syncVisited.count > 0) CopyValuesToBoard();
  }
  return kApplyDone;
}
