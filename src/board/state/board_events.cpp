/*
 * Builds and queues the change events of card and board edits. NewFieldChangeEvent advances the
 * case's field stamp under g_caseStoreLock before making the event, so the record carries the
 * stamp even when no event is built. The card-form path then adds the picture zoom and its payload
 * before QueueChangeEvent takes ownership. FillLinkFlagsEvent packs a link's flags, key and anchor
 * into the event's name bytes.
 */
#include "board/state/board_events.h"

#include <cstring>
#include <memory>

#include "board/cards/case_view.h"
#include "board/cases/content_order.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/coding.h"
#include "storage/case_grid.h"

std::unique_ptr<ChangeEvent> NewFieldChangeEvent(ChangeEventCode code, const NodeRef& where,
                                                 CaseRecord& record) {
  // A negative field means the code sets no stamped field: the stamp stays 0 and the record is not
  // touched.
  const int32_t field = StampedFieldOfCode(code);
  uint64_t stamp = 0;
  if (field >= 0) {
    // Stamping changes the shared record, so it happens under the case store lock.
    CriticalSectionGuard guard(g_caseStoreLock);
    stamp = StampCaseField(record, static_cast<CaseStampedField>(field));
  }
  auto event = NewCaseEvent(code, where, record.ownKey);
  if (event) SetChangeEventFieldStamp(*event, stamp);
  if (event && code == CASE_STATUS) SetChangeEventStatusDate(*event, record.statusChangeDate);
  return event;
}

void QueueCardFormEvent(CardFormEvent kind, const CCaseView& view, int32_t value) {
  static constexpr ChangeEventCode kCodes[] = {TO_NOTE, TO_TITLE, TO_PHOTO, TO_MAP, ZOOM_IMAGE};
  // Indexed by the enum's order, kToNote through kZoomImage giving entries 0 to 4; a new enum
  // value needs its code here at the same place.
  const ChangeEventCode code = kCodes[static_cast<int>(kind)];
  auto event = NewFieldChangeEvent(code, view.ref, *view.record);
  // Runs before the null check, so a picture change stamps its zoom even when no event was built.
  if (code == TO_PHOTO || code == TO_MAP) StampPictureZoom(*view.record, event.get());
  if (!event) return;
  // Note and title changes carry no value; the others carry the image slot or the zoom direction.
  if (code != TO_NOTE && code != TO_TITLE) event->value = value;
  if (code == ZOOM_IMAGE) {
    // The zoom the step led to, and on which picture: every copy ends with
    // the same zoom, whatever steps crossed at a bound.
    const CaseRecord& record = *view.record;
    coding::PutI32(event->move + kChangeImageZoomAt, record.pictureZoom == 0 ? 100 : record.pictureZoom);
    coding::PutI32(event->move + kChangeImageSlotAt, record.pictureSlot);
  }
  QueueChangeEvent(std::move(event));
}

void StampPictureZoom(CaseRecord& record, ChangeEvent* event) {
  CriticalSectionGuard guard(g_caseStoreLock);
  // A zoom that already has its own stamp keeps it; only an unstamped one takes the form change's
  // stamp.
  if (record.fieldStamps[kStampedZoom] != 0) return;
  record.fieldStamps[kStampedZoom] = record.fieldStamps[kStampedForm];
  // A zoom of 0 is sent as 100, as in QueueCardFormEvent.
  if (event) coding::PutI32(event->move + kChangeImageZoomAt, record.pictureZoom == 0 ? 100 : record.pictureZoom);
}

void FillLinkFlagsEvent(ChangeEvent& event, const CaseRecord& record, int32_t line, uint64_t stamp) {
  auto* payload = reinterpret_cast<uint8_t*>(event.name);
  event.value = line;
  std::memcpy(payload, &record.links.attributes[line], sizeof(LinkAttributes));
  std::memcpy(payload + kChangeLinkKeyAt, &record.links.keys[line], sizeof(ObjectKey));
  coding::PutU16(payload + kChangeLinkAnchorAt, record.links.anchors[line].x);
  coding::PutU16(payload + kChangeLinkAnchorAt + 2, record.links.anchors[line].y);
  SetChangeEventFieldStamp(event, stamp);
}

void QueueNewBoardEvent(const char* name, const NodeRef& made, const ObjectKey& key, int32_t) {
  // The board's real slot travels as the value, so a peer fills the same
  // slot even when this side was asked for the first free one.
  auto event = NewBoardEvent(NEW_BOARD, made.frame, made.board);
  if (!event) return;
  event->key = key;
  // A null name is sent as an empty one.
  SetChangeEventName(event.get(), name ? name : "");
  QueueChangeEvent(std::move(event));
}
