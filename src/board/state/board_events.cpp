#include "board/state/board_events.h"

#include <memory>

#include "board/cards/case_view.h"
#include "board/cases/content_order.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "storage/case_grid.h"

std::unique_ptr<ChangeEvent> NewFieldChangeEvent(ChangeEventCode code, const NodeRef& where,
                                                 CaseRecord& record) {
  const int32_t field = StampedFieldOfCode(code);
  uint64_t stamp = 0;
  if (field >= 0) {
    CriticalSectionGuard guard(g_caseStoreLock);
    stamp = StampCaseField(record, static_cast<CaseStampedField>(field));
  }
  auto event = NewCaseEvent(code, where, record.ownKey);
  if (event) SetChangeEventFieldStamp(*event, stamp);
  return event;
}

void QueueCardFormEvent(CardFormEvent kind, const CCaseView& view, int32_t value) {
  static constexpr ChangeEventCode kCodes[] = {TO_NOTE, TO_TITLE, TO_PHOTO, TO_MAP, ZOOM_IMAGE};
  const ChangeEventCode code = kCodes[static_cast<int>(kind)];
  auto event = NewFieldChangeEvent(code, view.ref, *view.record);
  if (!event) return;
  if (code != TO_NOTE && code != TO_TITLE) event->value = value;
  QueueChangeEvent(std::move(event));
}

void QueueNewBoardEvent(const char* name, const NodeRef& made, const ObjectKey& key, int32_t) {
  // The board's real slot travels as the value, so a peer fills the same
  // slot even when this side was asked for the first free one.
  auto event = NewBoardEvent(NEW_BOARD, made.frame, made.board);
  if (!event) return;
  event->key = key;
  SetChangeEventName(event.get(), name ? name : "");
  QueueChangeEvent(std::move(event));
}
