#include "collab/peer_value_sync.h"

#include "board/cases/value_sync.h"
#include "collab/apply_steps.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/threads.h"
#include "storage/case_grid.h"

VisitedList g_syncVisited;
NodeRef g_syncRoot{};

namespace {

void CopyFromRoot(int32_t first, uint64_t stamp) {
  if (const CaseRecord* root = GetCaseRecord(g_syncRoot)) CopyValuesToList(*root, g_syncVisited, first, stamp);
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

void CopyValuesToVisited(uint64_t stamp) { CopyFromRoot(1, stamp); }

void CopyValuesToBoard(uint64_t stamp) { CopyFromRoot(0, stamp); }

// The event names the case by its key; the copy runs on the stored records
// for a shown board as well, which is what the shown card's command does
// to them, in the order of the stamp the sender's copy took.
ApplyResult ApplyValueSync(const ChangeEvent& event, const NodeRef& ref) {
  const uint64_t stamp = ChangeEventFieldStamp(event);
  if (event.code == SYNC_LINKED_VALUES) {
    StartLinkedWalk(ref);
    if (g_syncVisited.count > 1) CopyValuesToVisited(stamp);
  } else {
    CollectBoardCasesForSync(ref);
    if (g_syncVisited.count > 0) CopyValuesToBoard(stamp);
  }
  return kApplyDone;
}

void QueueValueSyncChanges(const ValueSyncChanges& changes) {
  CriticalSectionGuard guard(g_caseStoreLock);
  for (const ValueSyncStep& step : changes.steps) {
    const CaseRecord* target = GetCaseRecord(step.target);
    if (!target) continue;
    ValueEventFields fields;
    fields.index = step.index;
    fields.id = step.id;
    fields.name = step.name;
    fields.entry = step.entry;
    fields.number = step.number;
    ChangeEventCode code = DELETE_VALUE;
    if (step.kind == kValueSyncAdd) code = ADD_VALUE;
    if (step.kind == kValueSyncName) {
      // The number goes along for a peer that lands it, the one it has here.
      code = EDIT_VALUE;
      fields.stamp = changes.stamp;
      fields.nameOnly = true;
    }
    if (auto event = NewValueEvent(code, step.target, target->ownKey, fields))
      QueueChangeEvent(std::move(event));
  }
}
