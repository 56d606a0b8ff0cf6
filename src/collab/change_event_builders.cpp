/*
 * Builds the outgoing change events. NewChangeEvent makes each one: a zeroed record with its code,
 * the ordered mark and the code's description at 12. NewCaseEvent, NewBoardEvent and
 * NewProblemEvent add their placement fields on top of it. Both NewValueEvent forms go through
 * NewCaseEvent; the record form reads a named value's fields and hands them to the fields form.
 * Every builder gives null while g_peerCount is 0.
 */
#include "collab/change_event_builders.h"

#include <cassert>
#include <cstring>

#include "platform/coding.h"
#include "platform/gbk.h"

std::atomic<int32_t> g_peerCount{0};

void ForgetPeerCount() { g_peerCount.store(0); }

std::unique_ptr<ChangeEvent> NewChangeEvent(ChangeEventCode code) {
  // With no peer counted, no event is made; callers that build inside `if (auto event = ...)` then
  // do nothing at all.
  if (g_peerCount.load() == 0) return nullptr;
  auto event = std::make_unique<ChangeEvent>();  // value-initialised: all zeros
  event->code = code;
  // Marked from the start, so that what a builder hands on reads as it
  // will reach the peers (QueueChangeEvent marks it too).
  MarkChangeEventOrdered(*event);
  GbkCopyToField(event->text, sizeof event->text, ChangeEventText(code));
  return event;
}

std::unique_ptr<ChangeEvent> NewCaseEvent(ChangeEventCode code, const NodeRef& where,
                                          const ObjectKey& key) {
  assert(IsCaseChangeCode(code));
  auto event = NewChangeEvent(code);
  if (!event) return nullptr;
  event->where = where;
  event->key = key;
  return event;
}

std::unique_ptr<ChangeEvent> NewBoardEvent(ChangeEventCode code, int32_t frame, int32_t board) {
  assert(code == NEW_BOARD || code == DELETE_BOARD || code == RENAME_BOARD);
  auto event = NewChangeEvent(code);
  if (!event) return nullptr;
  // For frame 2, board 5 this gives where {kNodeCase, 2, 5, 0}, and value 5 unless the code is
  // RENAME_BOARD.
  event->where = NodeRef{kNodeCase, frame, board, 0};
  if (code != RENAME_BOARD) event->value = board;
  return event;
}

std::unique_ptr<ChangeEvent> NewProblemEvent(ChangeEventCode code, int32_t index,
                                             int32_t element) {
  assert(code >= NEW_PROBLEM && code <= RENAME_SENTRY);
  auto event = NewChangeEvent(code);
  if (!event) return nullptr;
  // where.kind and where.frame stay 0 from the zeroed event.
  event->where.board = index;
  event->where.slot = element;
  return event;
}

std::unique_ptr<ChangeEvent> NewValueEvent(ChangeEventCode code, const NodeRef& where,
                                           const CaseRecord& record, int32_t index) {
  // The index is checked before any of the record's value arrays are read; out of range gives
  // null, as no peer does.
  if (index < 0 || index >= kNamedValues) return nullptr;
  ValueEventFields fields;
  fields.index = index;
  fields.id = record.valueOrder[index].id;
  fields.stamp = record.valueOrder[index].changed;
  fields.name = record.valueNames[index];
  fields.number = record.values[index];
  fields.entry = record.overlayValues[index];
  return NewValueEvent(code, where, record.ownKey, fields);
}

std::unique_ptr<ChangeEvent> NewValueEvent(ChangeEventCode code, const NodeRef& where, const ObjectKey& key,
                                           const ValueEventFields& fields) {
  assert(code == EDIT_VALUE || code == ADD_VALUE || code == DELETE_VALUE);
  auto event = NewCaseEvent(code, where, key);
  if (!event) return nullptr;
  event->value = fields.index;
  SetChangeEventValueId(*event, fields.id);
  // DELETE_VALUE stops here: it carries only the index and the id, and its stamp, text and name
  // payload stay zero.
  if (code == DELETE_VALUE) return event;
  SetChangeEventFieldStamp(*event, fields.stamp);
  if (fields.nameOnly && code == EDIT_VALUE) SetChangeEventValueNameOnly(*event);
  // A null name leaves at 12 the code's description written by NewChangeEvent.
  if (fields.name) std::memcpy(event->text, fields.name, kChangeValueNameSize);
  // The name field holds raw bytes here: the number at 76, then the 16-byte stacked entry at 80.
  auto* payload = reinterpret_cast<uint8_t*>(event->name);
  coding::PutI32(payload + kChangeNamedValueAt, fields.number);
  std::memcpy(payload + kChangeStackedEntryAt, &fields.entry, kChangeStackedEntrySize);
  return event;
}

void SetChangeEventName(ChangeEvent* event, std::string_view text) {
  GbkCopyToField(event->name, sizeof event->name, text);
}
