#include "collab/apply_change.h"

#include <cstring>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/cards/shown_cards.h"
#include "board/cases/case_slots.h"
#include "board/cases/content_order.h"
#include "board/cases/left_versions.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/received_case.h"
#include "board/cases/received_content.h"
#include "board/state/board_load_progress.h"
#include "collab/apply_calls.h"
#include "collab/apply_steps.h"
#include "collab/change_event.h"
#include "collab/held_card_changes.h"
#include "collab/left_peers.h"
#include "collab/peer_value_sync.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"

// ---- Shared checks and refreshes ----------------------------------------

bool FindEventCase(const ChangeEvent& event, NodeRef* found) {
  const NodeRef& where = event.where;
  if (where.kind != kNodeCase || !CaseGrid::InRange(where.frame, where.board, where.slot)) return false;
  const BoardRecord* board = GetBoardRecord(where.frame, where.board);
  if (!board) return false;
  if (!EventKeyListed(event) || !EventKeyGiven(event)) {
    // A peer that fills only the fields the code names: the place decides.
    if (!CaseKeyMayBeOmitted(event.code) || where.slot >= BoardCaseCount(*board)) return false;
    if (!GetCaseRecord(where)) return false;
    *found = where;
    return true;
  }
  const CaseRecord* record = GetCaseRecord(where);
  if (record && EventKeyMatches(event, record->ownKey)) {
    *found = where;
    return true;
  }
  const int32_t count = BoardCaseCount(*board);
  for (int32_t slot = 0; slot < count; ++slot) {
    const NodeRef at{kNodeCase, where.frame, where.board, slot};
    record = GetCaseRecord(at);
    if (record && EventKeyMatches(event, record->ownKey)) {
      *found = at;
      return true;
    }
  }
  return false;
}

bool FieldEnds(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

void RefreshAssessments(const NodeRef& ref) { RefreshAssessmentsForChangedNode(ref); }

void RefreshReferences() {
  const int top = FrontCardSlot();
  if (top >= 0) RecollectCardReferences(top);
}

// ---- Dispatch -------------------------------------------------------------

ApplyResult ApplyChange(const IncomingChange& change) {
  const ChangeEvent& event = change.event;
  if (!IsApplicableChangeCode(event.code)) return kApplyDropped;
  // While a board loads, its cards and records are being made (by the
  // board-load thread, then one card a frame): every change waits at the
  // head, in order, a case's content included, until the board is whole.
  if (g_boardLoadProgress.load() < 100) return kApplyWaiting;

  if (event.code == NEW_CASE) return ApplyNewCase(change);
  // A copy of this program's value sync names its targets and what it wrote
  // to them: it lands though the source went here meanwhile.
  if (CarriesValueSyncSteps(event)) return ApplySyncCarrier(event);
  if (IsCaseChangeCode(event.code)) {
    NodeRef ref{};
    if (!FindEventCase(event, &ref)) {
      // A card this board had no room for, held until there is: it is
      // placed as its copies hold it by then.
      if (event.code == CASE_CONTENT && change.data.size() == static_cast<size_t>(kChangeCaseDataSize) &&
          ReceivedCaseIsSound(*reinterpret_cast<const CaseRecord*>(change.data.data())) &&
          EventKeyMatches(event, reinterpret_cast<const CaseRecord*>(change.data.data())->ownKey) &&
          UpdateHeldContinuation(event.key, change.data.data(),
                                 ChangeEventOrdered(event) && ContentEventRecordOnly(event)))
        return kApplyDone;
      // Any other change of such a card lands once the card stands.
      return KeepIfForAHeldCard(change) ? kApplyDone : kApplyDropped;
    }
    switch (event.code) {
      case DELETE_CASE: return ApplyDeleteCase(ref);
      case CASE_CONTENT: return ApplyCaseContent(change, ref);
      case SYNC_LINKED_VALUES:
      case SYNC_BOARD_VALUES: return ApplyValueSync(event, ref);
      default: return ApplyCaseChange(change, ref);
    }
  }
  if (event.code >= NEW_PROBLEM && event.code <= RENAME_SENTRY) return ApplyListChange(event);
  // A move or link of a card held here lands once the card stands.
  if ((event.code == MOVE_CASE || event.code == ADD_LINK) && KeepIfForAHeldCard(change)) return kApplyDone;
  return ApplyBoardChange(change);
}

void ApplyIncomingChange() {
  // The versions a copy that left was to merge (board/cases/left_versions.h)
  // land before any change that came after it left, as on every copy.
  if (LeftMergesUnderWay()) return;
  if (ExplorerIsOpen()) return;
  // What came for a card held here came before anything queued now.
  ApplyHeldCardChanges();
  const IncomingChange* head = IncomingChangeHead();
  if (!head) return;
  // A version whose merge is under way holds the queue until it lands, so
  // that every copy applies the changes in the order they came.
  if (ApplyChange(*head) == kApplyWaiting) return;
  // Whatever merge was under way was for the head: landed, or let go of
  // with it.
  LetGoOfReceivedMerge();
  PopAppliedIncomingChange();
}
