// Building change events. An operation first makes and saves its change,
// then, when a builder gives it an event, fills what its code adds and hands
// it to QueueChangeEvent:
//
//   if (auto event = NewCaseEvent(ZOOM_IMAGE, ref, record->ownKey)) {
//     event->value = direction;
//     QueueChangeEvent(std::move(event));
//   }
//
// A change that sets a case's field as a whole (a status, a title, a form,
// ...) is built by the board's NewFieldChangeEvent instead, which stamps the
// field first. Builders give null while no peer is connected, so nothing is
// built then.
// Every event starts zeroed but for the mark of an ordered event
// (change_event.h): the fields its code does not list go out as 0 unless
// the ordering among this program's copies fills them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "collab/change_event.h"
#include "storage/case_record.h"

// The number of peer table entries in use (this instance's own entry
// included); 0 while no collaboration runs. Set by the peer mesh, read by
// every builder without a lock.
extern std::atomic<int32_t> g_peerCount;
// The count back to 0, for whoever lets go of everything at once (a test
// fixture that staged peers without a table); the peer table's own resets
// set it with the table.
void ForgetPeerCount();

// A zeroed event with its code and the code's text at 12.
std::unique_ptr<ChangeEvent> NewChangeEvent(ChangeEventCode code);

// An event about one stored case: where = the case's NodeRef (its own frame,
// board and slot), key = the case's own ObjectKey, whatever the code.
std::unique_ptr<ChangeEvent> NewCaseEvent(ChangeEventCode code, const NodeRef& where,
                                          const ObjectKey& key);

// An event about a board: where = {0, frame, board, 0}; NEW_BOARD and
// DELETE_BOARD also carry the board slot as value.
std::unique_ptr<ChangeEvent> NewBoardEvent(ChangeEventCode code, int32_t frame, int32_t board);

// A problem, element or sentry event: 212 = the problem or sentry index,
// 216 = the element index; 204 and 208 stay 0.
std::unique_ptr<ChangeEvent> NewProblemEvent(ChangeEventCode code, int32_t index,
                                             int32_t element = 0);

// EDIT_VALUE or ADD_VALUE for named value `index` of a case: where, key =
// the record's own key, value = index, the value's 16-byte name at 12, the
// value at 76 and its 16-byte stacked entry at 80, its edit stamp and its id
// (change_event.h), all read from the record. DELETE_VALUE carries the index
// and the id only: build it before the value is removed. Null also for an
// index outside the record's values.
std::unique_ptr<ChangeEvent> NewValueEvent(ChangeEventCode code, const NodeRef& where,
                                           const CaseRecord& record, int32_t index);
// The same from the value's fields, for a change whose value the record no
// longer holds as the change left it (a value sync's steps).
struct ValueEventFields {
  int32_t index = 0;
  uint64_t id = 0;
  uint64_t stamp = 0;
  const char* name = nullptr;  // 16 bytes
  int32_t number = 0;
  OverlayValue entry{};
  bool nameOnly = false;  // EDIT_VALUE: the name and entry alone land
};
std::unique_ptr<ChangeEvent> NewValueEvent(ChangeEventCode code, const NodeRef& where, const ObjectKey& key,
                                           const ValueEventFields& fields);

// GBK text into the name field at 76: cut on a character boundary,
// terminated, the rest of the field zeroed.
void SetChangeEventName(ChangeEvent* event, std::string_view text);
