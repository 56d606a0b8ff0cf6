/*
 * Creates and deletes cases on a board and takes in cases sent by peers, keeping the board record,
 * the case grid, the shown board's card views and the timeline in step. Store changes run under
 * g_caseStoreLock. Creating a case saves its record, creates its body file, queues NEW_CASE and
 * opens a view, while a peer's case opens a view only when its board is shown. Deleting first
 * unlinks the case from others, then removes it through RemoveCaseWithLockHeld, binds the board's
 * cases to the timeline again for their shifted slots, and repairs the board's links.
 */
#include "board/case_lifecycle.h"

#include <cstring>
#include <memory>

#include "board/board_hooks.h"
#include "board/board_views.h"
#include "board/case_links.h"
#include "board/case_view.h"
#include "board/case_view_tables.h"
#include "board/draw_order.h"
#include "board/link_repairs.h"
#include "board/panel_stack.h"
#include "board/received_case.h"
#include "board/shown_board.h"
#include "board/view_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/threads.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/entry_list.h"
#include "storage/frame_board.h"
#include "storage/timeline.h"

namespace {

// A first card on an empty board is centred by placing its corner this far left of and above the
// window centre.
inline constexpr int32_t kNewCardOffsetX = 133;
inline constexpr int32_t kNewCardOffsetY = 66;
// A new body starts as three line feeds.
inline constexpr int kNewBodyLineFeeds = 3;

int32_t CaseCount(const BoardRecord& board) {
  // The stored count is capped at kCaseSlots, so loops over a board stay within the slot tables.
  return static_cast<int32_t>(CapAt<uint32_t>(board.caseCount, kCaseSlots));
}

// A screen point as stored board units at the current zoom.
int32_t StoredUnits(int32_t screen, int32_t origin) {
  // The offset from the origin is scaled by the zoom: screen 500 with origin 100 at zoom 2 gives
  // 800.
  return static_cast<int32_t>(static_cast<float>(screen - origin) * g_boardZoom);
}

std::unique_ptr<CaseBody> NewBody() {
  auto body = std::make_unique<CaseBody>();
  std::memset(body->text, '\n', kNewBodyLineFeeds);
  return body;
}

// Every case of the board is bound to its timeline entry again, as slots
// have shifted under the bindings.
void RebindBoardTimeline(int32_t frame, int32_t board) {
  const BoardRecord* record = GetBoardRecord(frame, board);
  if (!record) return;
  for (int32_t i = 0; i < CaseCount(*record); ++i) BindCaseToTimeline(NodeRef{kNodeCase, frame, board, i});
}

// Removes the case whose key is `key` from its board and the grid: the key
// list closes up and renumbers, the board is saved, the record freed, later
// slots move down, the timeline entry is marked deleted. The case is found
// by its whole key, so a case sharing only the serial stays; not found, the
// given slot goes and nothing is renumbered.
void RemoveCaseWithLockHeld(int32_t frame, int32_t board, int32_t slot, const ObjectKey& key) {
  BoardRecord* record = GetBoardRecord(frame, board);
  if (!record) return;
  const int32_t count = CaseCount(*record);
  int32_t c = -1;
  // Only the first case with a matching key is taken.
  for (int32_t i = 0; i < count && c < 0; ++i) {
    const CaseRecord* r = g_caseGrid.Record(frame, board, i);
    if (r && r->ownKey.kind == key.kind && SameCaseKey(r->ownKey, key)) c = i;
  }
  uint16_t order = 0;
  if (c >= 0) {
    // Entries with an order greater than the removed one each drop by one below, closing the gap:
    // removing order 3 turns 4 and 5 into 3 and 4. An order of 0 renumbers nothing.
    order = record->caseKeys[c].order;
  } else {
    c = slot;
  }
  if (c < 0 || c >= count) return;
  RemoveEntryAt(record->caseKeys, static_cast<uint32_t>(count), static_cast<uint32_t>(c));
  record->caseCount = static_cast<uint32_t>(count - 1);
  if (order > 0)
    for (int32_t i = 0; i < count - 1; ++i)
      if (record->caseKeys[i].order > order) --record->caseKeys[i].order;
  SaveBoardRecord(NodeRef{kNodeCase, frame, board, 0});
  // The removed case's grid entry is taken and dropped, then the record and body of each later
  // slot move down one, so grid slots match the closed-up key list.
  g_caseGrid.Take(frame, board, c);
  for (int32_t i = c + 1; i < count; ++i) {
    LoadedCase moved = g_caseGrid.Take(frame, board, i);
    g_caseGrid.Put(frame, board, i - 1, std::move(moved.record), std::move(moved.body));
  }
  MarkTimelineKeyDeleted(&key);
}

}  // namespace

int32_t NewCase(const char* title, ObjectKey* key, uint16_t type) {
  const int32_t frame = g_currentFrame;
  const int32_t board = ShownBoard();
  const BoardRecord* boardRecord = GetBoardRecord(frame, board);
  // Refused before the lock is taken when an argument is missing, the board is absent, or it
  // already holds g_maxCasesPerBoard cases.
  if (!title || !key || !boardRecord || CaseCount(*boardRecord) >= g_maxCasesPerBoard)
    return kLifecycleRefused;
  CriticalSectionGuard guard(g_caseStoreLock);
  // Read under the lock before the store adds the case. On an empty board the card is centred in
  // the window; otherwise it goes at the last right-click point.
  const bool empty = boardRecord->caseCount == 0;
  auto [status, r] = StoreNewCase(title, key, 1, frame, board);
  if (status != kCaseOk) return kLifecycleRefused;
  CaseRecord* record = GetCaseRecord(r);
  record->textSizeCode = 2;
  record->colourScheme = 0;
  // A note kind is stored with no node type, and any other kind is stored as its own node type.
  record->nodeType = type == kKindCaseNote ? int16_t{NODE_NONE} : static_cast<int16_t>(type);
  if (empty) {
    record->x = StoredUnits(g_windowWidth / 2 - kNewCardOffsetX, g_boardView.originX);
    record->y = StoredUnits(g_windowHeight / 2 - kNewCardOffsetY, g_boardView.originY);
  } else {
    record->x = StoredUnits(g_boardView.rightClickX, g_boardView.originX);
    record->y = StoredUnits(g_boardView.rightClickY, g_boardView.originY);
  }
  g_caseGrid.PutBody(frame, board, r.slot, NewBody());
  CreateCaseBodyFile(r);
  SaveCaseRecord(0, r);
  if (auto event = NewCaseEvent(NEW_CASE, r, *key)) {
    SetChangeEventName(event.get(), title);
    QueueChangeEvent(std::move(event));
  }
  // The new slot is made the last in the drawing order, so the view count becomes the slot plus
  // one.
  const int32_t s = r.slot;
  g_caseViewOrder[s] = s;
  g_caseViewCount = s + 1;
  if (CCaseView* view = CreateCaseViewAt(frame, board, s)) view->LoadLinks();
  BindNewCaseToTimeline(r);
  FocusCaseView(s);
  SetFocusRegion(s + 100);
  // Returns the new card's focus region number, the slot plus 100, the same value given to
  // SetFocusRegion.
  return s + 100;
}

CaseLifecycleResult AddCaseFromPeer(const ObjectKey& key, const void* data, const NodeRef& ref) {
  if (!data || ref.kind != kNodeCase) return kLifecycleRefused;
  const BoardRecord* boardRecord = GetBoardRecord(ref.frame, ref.board);
  // Peer cases are held to kPeerCaseLimit, not to g_maxCasesPerBoard.
  if (!boardRecord || CaseCount(*boardRecord) >= kPeerCaseLimit) return kLifecycleRefused;
  auto image = std::make_unique<CaseRecord>();
  // data must hold a whole record followed by a whole body. The record is checked before anything
  // is stored, and the body is sanitised.
  std::memcpy(image.get(), data, kCaseRecordSize);
  // The record names its own files: a key that is not the record's would
  // create one case's files and save into another's.
  if (!ReceivedCaseIsSound(*image) || image->ownKey.kind != key.kind || !SameCaseKey(image->ownKey, key))
    return kLifecycleRefused;
  auto body = std::make_unique<CaseBody>();
  std::memcpy(body.get(), static_cast<const char*>(data) + kCaseRecordSize, kCaseBodySize);
  SanitiseCaseBody(body.get());

  CriticalSectionGuard guard(g_caseStoreLock);
  auto [status, r] = StoreReceivedCase(&key, image.get(), ref.frame, ref.board);
  if (status != kCaseOk) return kLifecycleRefused;
  g_caseGrid.PutBody(r.frame, r.board, r.slot, std::move(body));
  CreateCaseBodyFile(r);
  if (IsShownBoard(r.frame, r.board)) {
    // The new card stays at the bottom, unfocused.
    g_caseViewOrder[r.slot] = r.slot;
    g_caseViewCount = r.slot + 1;
    if (CCaseView* view = CreateCaseViewAt(r.frame, r.board, r.slot)) view->LoadLinks();
  }
  // The case is bound to the timeline whether or not its board is shown.
  BindNewCaseToTimeline(r);
  return kLifecycleOk;
}

CaseLifecycleResult DeleteShownCase(int32_t slot, int32_t frame, int32_t board) {
  const NodeRef ref{kNodeCase, frame, board, slot};
  const CaseRecord* r = GetCaseRecord(ref);
  if (!r || !IsShownBoard(frame, board)) return kLifecycleRefused;
  const ObjectKey key = r->ownKey;
  // Links from other cases are removed before the lock is taken, while the slot numbers still
  // hold.
  UnlinkAllFrom(ref);
  const NodeRef boardRef{kNodeCase, frame, board, 0};
  // The board's views are unloaded, and when that returns 0 the board's cases are loaded again
  // before the removal.
  if (UnloadBoardViews(0, frame, board) == 0) ReloadBoardCases(boardRef);

  // The lock stays held until the function returns, through the view rebuild and the link repair.
  CriticalSectionGuard guard(g_caseStoreLock);
  RemoveCaseWithLockHeld(frame, board, slot, key);
  const BoardRecord* record = GetBoardRecord(frame, board);
  g_caseViewCount = record ? CaseCount(*record) : 0;
  // With no card left, the action bar is hidden and focus is restored before an empty board is
  // reported.
  if (g_caseViewCount == 0) {
    g_actionBarVisible = -1;
    g_prevFocusRegion = REGION_NONE;
    RestoreFocus();
    TimelineRefresh();
    return kLifecycleBoardEmpty;
  }
  // Every view is created again for the shifted slots and drawn fully opaque at once.
  for (int32_t i = 0; i < g_caseViewCount; ++i)
    if (CCaseView* view = CreateCaseViewAt(frame, board, i)) view->fadeAlpha = 255;
  g_prevFocusRegion = REGION_NONE;
  RestoreFocus();
  ShowCaseActionBar(g_caseViewOrder[0] + 100);
  RebindBoardTimeline(frame, board);
  TimelineSelectCase(NodeRef{kNodeCase, frame, board, g_caseViewOrder[0]});

  // The board's links are repaired after the slot shift, then each view loads its links again.
  RepairLinksOfBoard(frame, board);
  for (int32_t i = 0; i < g_caseViewCount; ++i)
    if (CCaseView* view = g_caseViews[i]) view->LoadLinks();
  return kLifecycleOk;
}

CaseLifecycleResult DeleteCase(const NodeRef& ref) {
  // A shown board needs its views rebuilt, so DeleteShownCase takes that case.
  if (IsShownBoard(ref.frame, ref.board)) return DeleteShownCase(ref.slot, ref.frame, ref.board);
  const CaseRecord* r = GetCaseRecord(ref);
  if (!r) return kLifecycleRefused;
  const ObjectKey key = r->ownKey;
  UnlinkAllFrom(ref);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    RemoveCaseWithLockHeld(ref.frame, ref.board, ref.slot, key);
    RebindBoardTimeline(ref.frame, ref.board);
    // The timeline selection goes to the front card of the shown board, which may be a different
    // board from the one changed.
    if (g_caseViewCount > 0)
      TimelineSelectCase(ShownCaseRef(g_caseViewOrder[0]));
    else
      TimelineRefresh();
  }
  // Link repair runs after the lock is released.
  RepairLinksOfBoard(ref.frame, ref.board);
  return kLifecycleOk;
}
