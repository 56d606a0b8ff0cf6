#include "board/state/board_events.h"

#include <memory>

#include "board/cards/case_view.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"

void QueueCardFormEvent(CardFormEvent kind, const CCaseView& view, int32_t value) {
  static constexpr ChangeEventCode kCodes[] = {TO_NOTE, TO_TITLE, TO_PHOTO, TO_MAP, ZOOM_IMAGE};
  const ChangeEventCode code = kCodes[static_cast<int>(kind)];
  auto event = NewCaseEvent(code, view.ref, view.record->ownKey);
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
