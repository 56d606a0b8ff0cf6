#include "collab/change_event_builders.h"

#include <cassert>
#include <cstring>

#include "platform/coding.h"
#include "platform/gbk.h"

std::atomic<int32_t> g_peerCount{0};

std::unique_ptr<ChangeEvent> NewChangeEvent(ChangeEventCode code) {
  if (g_peerCount.load() == 0) return nullptr;
  auto event = std::make_unique<ChangeEvent>();  // value-initialised: all zeros
  event->code = code;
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
  event->where = NodeRef{kNodeCase, frame, board, 0};
  if (code != RENAME_BOARD) event->value = board;
  return event;
}

std::unique_ptr<ChangeEvent> NewProblemEvent(ChangeEventCode code, int32_t index,
                                             int32_t element) {
  assert(code >= NEW_PROBLEM && code <= RENAME_SENTRY);
  auto event = NewChangeEvent(code);
  if (!event) return nullptr;
  event->where.board = index;
  event->where.slot = element;
  return event;
}

std::unique_ptr<ChangeEvent> NewValueEvent(ChangeEventCode code, const NodeRef& where,
                                           const CaseRecord& record, int32_t index) {
  assert(code == EDIT_VALUE || code == ADD_VALUE || code == DELETE_VALUE);
  if (index < 0 || index >= kNamedValues) return nullptr;
  auto event = NewCaseEvent(code, where, record.ownKey);
  if (!event) return nullptr;
  event->value = index;
  SetChangeEventValueId(*event, record.valueOrder[index].id);
  if (code == DELETE_VALUE) return event;
  SetChangeEventFieldStamp(*event, record.valueOrder[index].changed);
  std::memcpy(event->text, record.valueNames[index], kChangeValueNameSize);
  auto* payload = reinterpret_cast<uint8_t*>(event->name);
  coding::PutI32(payload + kChangeNamedValueAt, record.values[index]);
  std::memcpy(payload + kChangeStackedEntryAt, &record.overlayValues[index],
              kChangeStackedEntrySize);
  return event;
}

void SetChangeEventName(ChangeEvent* event, std::string_view text) {
  GbkCopyToField(event->name, sizeof event->name, text);
}
