/*
 * Re-finds where each link of a case points after case slots on a board have shifted, by matching
 * the key stored with each link against a board's case keys. RepairBoardLinkSlots fixes only the
 * links that go into the case's own board. RepairLinkTargets looks on each target's board, takes
 * the first case with the key that links back, and points both links at each other.
 * RepairLinksOfBoard runs the first repair over every case of a board and then the second. Both
 * repairs take g_caseStoreLock, reload a shown card whose record they changed, and save what
 * changed.
 */
#include "board/cases/link_repairs.h"

#include "board/cards/case_view.h"
#include "board/cases/card_saves.h"
#include "board/cases/case_slots.h"
#include "platform/threads.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"

namespace {


void ReloadCardLinks(const NodeRef& ref) {
  // Reloads only when the card shows this very record, so a card showing some other case is left
  // alone.
  if (CCaseView* card = ShownCardOf(ref); card && card->record == GetCaseRecord(ref)) card->LoadLinks();
}

}  // namespace

void RepairBoardLinkSlots(const NodeRef& x) {
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* rx = GetCaseRecord(x);
  // The board of x in x's own frame, whichever frame is shown.
  const BoardRecord* board = GetBoardRecord(x.frame, x.board);
  if (!rx || !board) return;
  // The stored count is capped at kLinkSlots, so a count past the array never indexes beyond it.
  const int32_t links = static_cast<int32_t>(CapAt<uint32_t>(rx->linkCount, kLinkSlots));
  const int32_t keys = BoardCaseCount(*board);
  bool changed = false;
  for (int32_t j = 0; j < links; ++j) {
    NodeRef& target = rx->links.targets[j];
    if (target.frame != x.frame || target.board != x.board) continue;
    for (int32_t k = 0; k < keys; ++k) {
      // A match at the slot the target already holds changes nothing, so a target that has not
      // moved leaves changed false and nothing is saved.
      if (!SameCaseKey(board->caseKeys[k], rx->links.keys[j]) || k == target.slot) continue;
      target.slot = k;
      changed = true;
    }
  }
  if (changed) {
    ReloadCardLinks(x);
    SaveChangedRecordWithLockHeld(x);
  }
}

LinkResult RepairLinkTargets(const NodeRef& x) {
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* rx = GetCaseRecord(x);
  if (!rx || rx->linkCount == 0) return kLinkRefused;
  const int32_t links = static_cast<int32_t>(CapAt<uint32_t>(rx->linkCount, kLinkSlots));
  bool xChanged = false;
  for (int32_t i = 0; i < links; ++i) {
    const NodeRef t = rx->links.targets[i];
    const BoardRecord* board = GetBoardRecord(t.frame, t.board);
    if (!board) continue;
    const int32_t keys = BoardCaseCount(*board);
    for (int32_t j = 0; j < keys; ++j) {
      if (!SameCaseKey(board->caseKeys[j], rx->links.keys[i])) continue;
      const NodeRef c{t.kind, t.frame, t.board, j};
      CaseRecord* rc = GetCaseRecord(c);
      const int32_t back = FindLink(rc, rx->ownKey);
      // A case with the key that holds no link back to x is skipped; the first case that does link
      // back ends the search at the break below.
      if (back < 0) continue;
      // A return of 0 from SetLinkTarget is counted as a change, both for x's link i and for c's
      // link back to x.
      const bool forward = SetLinkTarget(rx, kLinkCode + i, c) == 0;
      const bool backward = SetLinkTarget(rc, back, x) == 0;
      if (backward) ReloadCardLinks(c);
      if (forward) xChanged = true;
      if (forward || backward) {
        SaveChangedRecordWithLockHeld(c);
        SaveChangedRecordWithLockHeld(x);
      }
      break;
    }
  }
  if (xChanged) ReloadCardLinks(x);
  SaveChangedRecordWithLockHeld(x);
  return kLinkOk;
}

void RepairLinksOfBoard(int32_t frame, int32_t board) {
  const BoardRecord* record = GetBoardRecord(frame, board);
  if (!record) return;
  const int32_t keys = BoardCaseCount(*record);
  for (int32_t i = 0; i < keys; ++i) RepairBoardLinkSlots(NodeRef{kNodeCase, frame, board, i});
  for (int32_t i = 0; i < keys; ++i) RepairLinkTargets(NodeRef{kNodeCase, frame, board, i});
}
