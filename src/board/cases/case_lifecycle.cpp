#include "board/cases/case_lifecycle.h"

#include <cstring>
#include <memory>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/draw_order.h"
#include "board/cases/card_saves.h"
#include "board/cases/case_links.h"
#include "board/cases/case_move.h"
#include "board/cases/case_slots.h"
#include "board/cases/content_order.h"
#include "board/cases/link_repairs.h"
#include "board/cases/received_case.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar_links.h"
#include "board/panels/timeline_panel.h"
#include "board/state/board_hooks.h"
#include "board/state/board_views.h"
#include "board/state/input_state.h"
#include "board/state/memory_refusal.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/threads.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"

namespace {

inline constexpr int32_t kNewCardOffsetX = 133;
inline constexpr int32_t kNewCardOffsetY = 66;

// Every case of the board is bound to its timeline entry again, as slots
// have shifted under the bindings.
void RebindBoardTimeline(int32_t frame, int32_t board) {
  const BoardRecord* record = GetBoardRecord(frame, board);
  if (!record) return;
  for (int32_t i = 0; i < BoardCaseCount(*record); ++i) BindCaseToTimeline(NodeRef{kNodeCase, frame, board, i});
}

// Removes the case from its board (by its whole key, else the slot) and
// marks its timeline entry deleted; its files stay.
void RemoveCaseWithLockHeld(int32_t frame, int32_t board, int32_t slot, const ObjectKey& key) {
  DetachCaseWithLockHeld(frame, board, key, slot);
  MarkTimelineKeyDeleted(&key);
  ForgetCutCase(key);
}

}  // namespace

int32_t NewCase(const char* title, ObjectKey* key, uint16_t type) {
  const int32_t frame = g_currentFrame;
  const int32_t board = ShownBoard();
  const BoardRecord* boardRecord = GetBoardRecord(frame, board);
  if (!title || !key || !boardRecord || BoardCaseCount(*boardRecord) >= g_maxCasesPerBoard)
    return kLifecycleRefused;
  CriticalSectionGuard guard(g_caseStoreLock);
  const uint32_t countBefore = boardRecord->caseCount;
  const bool empty = countBefore == 0;
  // The store makes a case's files, by queued writes, before anything else
  // of it (its timeline entry, its place on the board, the grid): memory
  // that ran out before a write was queued and the board grew left nothing
  // of the case, and the new card is refused. Past that the case may stand
  // half made, which only the end of the program (what is queued lands)
  // leaves whole: the std::bad_alloc goes on as it is.
  const StoreWriteMark before = MarkStoreWrites();
  RefResult<CaseResult> made;
  try {
    made = StoreNewCase(title, key, 1, frame, board);
  } catch (const std::bad_alloc&) {
    if (MarkStoreWrites().queued == before.queued && boardRecord->caseCount == countBefore)
      throw CommandRefusedForMemory("新建卡片");
    throw;
  }
  auto [status, r] = made;
  if (status != kCaseOk) return kLifecycleRefused;
  CaseRecord* record = GetCaseRecord(r);
  record->textSizeCode = 2;
  record->colourScheme = 0;
  record->nodeType = type == kKindCaseNote ? int16_t{NODE_NONE} : static_cast<int16_t>(type);
  if (empty) {
    record->x = ScreenToBoard(g_window.width / 2 - kNewCardOffsetX, g_boardView.originX);
    record->y = ScreenToBoard(g_window.height / 2 - kNewCardOffsetY, g_boardView.originY);
  } else {
    record->x = ScreenToBoard(g_boardView.rightClickX, g_boardView.originX);
    record->y = ScreenToBoard(g_boardView.rightClickY, g_boardView.originY);
  }
  // The case's files are whole and listed already; this writes the
  // defaults and the position over the new record, the peers' first
  // version of it.
  StampCaseContent(*record);
  SaveChangedRecordWithLockHeld(r);
  if (auto event = NewCaseEvent(NEW_CASE, r, *key)) {
    SetChangeEventName(event.get(), title);
    QueueChangeEvent(std::move(event));
  }
  const int32_t s = r.slot;
  g_caseViewOrder[s] = s;
  g_caseViewCount = s + 1;
  if (CCaseView* view = CreateCaseViewAt(frame, board, s)) view->LoadLinks();
  BindNewCaseToTimeline(r);
  FocusCaseView(s);
  FocusRegionOutsideInput(s + 100);
  return s + 100;
}

CaseLifecycleResult AddCaseFromPeer(const ObjectKey& key, const void* data, const NodeRef& ref) {
  if (!data || ref.kind != kNodeCase) return kLifecycleRefused;
  const BoardRecord* boardRecord = GetBoardRecord(ref.frame, ref.board);
  if (!boardRecord || BoardCaseCount(*boardRecord) >= kPeerCaseLimit) return kLifecycleRefused;
  auto image = std::make_unique<CaseRecord>();
  std::memcpy(image.get(), data, kCaseRecordSize);
  // The record names its own files: a key that is not the record's would
  // create one case's files and save into another's.
  if (!ReceivedCaseIsSound(*image) || image->ownKey.kind != key.kind || !SameCaseKey(image->ownKey, key))
    return kLifecycleRefused;
  auto body = std::make_unique<CaseBody>();
  std::memcpy(body.get(), static_cast<const char*>(data) + kCaseRecordSize, kCaseBodySize);

  CriticalSectionGuard guard(g_caseStoreLock);
  auto [status, r] = StoreReceivedCase(&key, image.get(), ref.frame, ref.board, std::move(body));
  if (status != kCaseOk) return kLifecycleRefused;
  if (IsShownBoard(r.frame, r.board)) {
    // The new card stays at the bottom, unfocused.
    g_caseViewOrder[r.slot] = r.slot;
    g_caseViewCount = r.slot + 1;
    if (CCaseView* view = CreateCaseViewAt(r.frame, r.board, r.slot)) view->LoadLinks();
  }
  BindNewCaseToTimeline(r);
  return kLifecycleOk;
}

namespace {

// The lists that name cases by key and place drop the deleted one and move
// the entries behind its slot down; its month is bound to the timeline again.
void ForgetDeletedCase(const ObjectKey& key, const NodeRef& formerRef) {
  RemoveCaseFromAllElements(key, formerRef);
  RemoveCaseFromAllSentries(key, formerRef);
  RebindTimelineMonth(key);
}

}  // namespace

CaseLifecycleResult DeleteShownCase(int32_t slot, int32_t frame, int32_t board) {
  const NodeRef ref{kNodeCase, frame, board, slot};
  const CaseRecord* r = GetCaseRecord(ref);
  if (!r || !IsShownBoard(frame, board)) return kLifecycleRefused;
  const ObjectKey key = r->ownKey;
  UnlinkAllFrom(ref);
  const NodeRef boardRef{kNodeCase, frame, board, 0};
  if (UnloadBoardViews(0, frame, board) == 0) ReloadBoardCasesKeepingUnsavedLocked(boardRef);

  CriticalSectionGuard guard(g_caseStoreLock);
  RemoveCaseWithLockHeld(frame, board, slot, key);
  ForgetDeletedCase(key, ref);
  const BoardRecord* record = GetBoardRecord(frame, board);
  g_caseViewCount = record ? BoardCaseCount(*record) : 0;
  if (g_caseViewCount == 0) {
    g_actionBarVisible = -1;
    RestoreFocusAfterLoad();
    TimelineRefresh();
    return kLifecycleBoardEmpty;
  }
  for (int32_t i = 0; i < g_caseViewCount; ++i)
    if (CCaseView* view = CreateCaseViewAt(frame, board, i)) view->fadeAlpha = 255;
  RestoreFocusAfterLoad();
  ShowCaseActionBar(g_caseViewOrder[0] + 100);
  RebindBoardTimeline(frame, board);
  TimelineRebuildAround(NodeRef{kNodeCase, frame, board, g_caseViewOrder[0]});

  RepairLinksOfBoard(frame, board);
  for (int32_t i = 0; i < g_caseViewCount; ++i)
    if (CCaseView* view = g_caseViews[i]) view->LoadLinks();
  return kLifecycleOk;
}

CaseLifecycleResult DeleteCase(const NodeRef& ref) {
  if (IsShownBoard(ref.frame, ref.board)) return DeleteShownCase(ref.slot, ref.frame, ref.board);
  const CaseRecord* r = GetCaseRecord(ref);
  if (!r) return kLifecycleRefused;
  const ObjectKey key = r->ownKey;
  UnlinkAllFrom(ref);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    RemoveCaseWithLockHeld(ref.frame, ref.board, ref.slot, key);
    RebindBoardTimeline(ref.frame, ref.board);
    ForgetDeletedCase(key, ref);
    if (g_caseViewCount > 0)
      TimelineRebuildAround(ShownCaseRef(g_caseViewOrder[0]));
    else
      TimelineRefresh();
  }
  RepairLinksOfBoard(ref.frame, ref.board);
  return kLifecycleOk;
}
