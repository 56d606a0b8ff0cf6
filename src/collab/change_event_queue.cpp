#include "collab/change_event_queue.h"

#include <atomic>
#include <cstring>

#include "platform/hook_tables.h"
#include "storage/case_grid.h"

ChangeQueue g_outgoingChanges;
ChangeQueue g_incomingChanges;

namespace {

std::atomic<ChangeEventSender> g_changeEventSender{nullptr};
// The sender is a hook of its own, listed as a table of one field.
[[maybe_unused]] const bool g_changeEventSenderListed = ListHookTableWalk(
    "SetChangeEventSender", nullptr,
    [](const void*, const HookFieldVisit& visit) { visit("sender", g_changeEventSender.load() != nullptr); },
    [](void*) { g_changeEventSender.store(nullptr); });

// The case the event names, record then body, as it is now. A case without
// a loaded body sends an empty one. False when the location holds no case or
// another case than the event's key names (it was deleted or replaced).
bool CopyEventCase(const ChangeEvent& event, std::vector<uint8_t>* data) {
  CriticalSectionGuard guard(g_caseStoreLock);
  const CaseRecord* record = GetCaseRecord(event.where);
  if (record == nullptr || !EventKeyMatches(event, record->ownKey)) return false;
  data->assign(kChangeCaseDataSize, 0);
  std::memcpy(data->data(), record, kCaseRecordSize);
  // The body link word is a pointer slot: never sent.
  std::memset(data->data() + offsetof(CaseRecord, bodyLinkWord), 0, sizeof(uint32_t));
  if (const CaseBody* body = GetCaseBody(event.where))
    std::memcpy(data->data() + kCaseRecordSize, body, kCaseBodySize);
  return true;
}

}  // namespace

// ---- ChangeQueue ----------------------------------------------------------

void ChangeQueue::Append(std::unique_ptr<QueuedChange> change) {
  if (!change) return;
  CriticalSectionGuard guard(lock_);
  items_.push_back(std::move(change));
}

const QueuedChange* ChangeQueue::Head() const {
  CriticalSectionGuard guard(lock_);
  return items_.empty() ? nullptr : items_.front().get();
}

void ChangeQueue::PopHead() {
  std::unique_ptr<QueuedChange> head;  // freed after the lock is left
  CriticalSectionGuard guard(lock_);
  if (items_.empty()) return;
  head = std::move(items_.front());
  items_.pop_front();
}

int32_t ChangeQueue::Count() const {
  CriticalSectionGuard guard(lock_);
  return static_cast<int32_t>(items_.size());
}

void ChangeQueue::Clear() {
  std::deque<std::unique_ptr<QueuedChange>> items;  // freed after the lock is left
  CriticalSectionGuard guard(lock_);
  items.swap(items_);
}

// ---- Outgoing -------------------------------------------------------------

void QueueChangeEvent(std::unique_ptr<ChangeEvent> event) {
  if (!event || !IsApplicableChangeCode(event->code)) return;
  auto change = std::make_unique<QueuedChange>();
  change->event = *event;
  change->event.previous = 0;
  change->event.next = 0;
  MarkChangeEventOrdered(change->event);
  if (CarriesCaseData(event->code) && !CopyEventCase(change->event, &change->data)) return;
  g_outgoingChanges.Append(std::move(change));
}

void PopChangeEvent() { g_outgoingChanges.PopHead(); }

int32_t OutgoingChangeCount() { return g_outgoingChanges.Count(); }

void SetChangeEventSender(ChangeEventSender sender) { g_changeEventSender.store(sender); }

bool ChangeEventSenderSet() { return g_changeEventSender.load() != nullptr; }

int SendChangeEvent() {
  const QueuedChange* head = g_outgoingChanges.Head();
  if (head == nullptr) return -1;
  if (ChangeEventSender sender = g_changeEventSender.load()) sender(*head);
  return 0;
}

void SendQueuedChangeEvents() {
  while (OutgoingChangeCount() != 0) {
    SendChangeEvent();
    PopChangeEvent();
  }
}

// ---- Incoming -------------------------------------------------------------

void QueueIncomingChange(std::unique_ptr<IncomingChange> change) {
  if (!change || !IsApplicableChangeCode(change->event.code)) return;
  if (CarriesCaseData(change->event.code) &&
      change->data.size() != static_cast<size_t>(kChangeCaseDataSize))
    return;
  g_incomingChanges.Append(std::move(change));
}

const IncomingChange* IncomingChangeHead() { return g_incomingChanges.Head(); }

void PopIncomingChange() { g_incomingChanges.PopHead(); }

int32_t IncomingChangeCount() { return g_incomingChanges.Count(); }

// ---- Both -------------------------------------------------------------------

void ForgetQueuedChanges() {
  g_outgoingChanges.Clear();
  g_incomingChanges.Clear();
}
