// The two change queues. Outgoing: every local change made while peers are
// connected, appended by whatever thread made it and sent, in order, by the
// autosave thread. Incoming: what peers sent, appended by the server's
// connection threads and applied, one per frame, by the main thread.
//
// Each queue is first in first out, has its own lock, and is consumed by one
// thread only; that consumer may use the head element without the lock until
// it pops it. Neither lock is held while another lock is taken.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "collab/change_event.h"
#include "platform/threads.h"

// One queued change and the data that follows its record on the wire.
// Outgoing: for NEW_CASE and CASE_CONTENT the case's record and body as they
// were when the change was queued (kChangeCaseDataSize bytes). Incoming: the
// same for those codes, the image file's bytes for SEND_IMAGE. Other codes
// carry nothing.
struct QueuedChange {
  ChangeEvent event{};
  std::vector<uint8_t> data;
  uint32_t from = 0;  // incoming: the sender's address (IPv4, host order); 0 unknown
};
using IncomingChange = QueuedChange;

class ChangeQueue {
 public:
  // Takes ownership and appends at the tail; null is ignored.
  void Append(std::unique_ptr<QueuedChange> change);
  // The head, or null when empty. Valid until the consumer pops it.
  const QueuedChange* Head() const;
  // Removes and frees the head (its data with it); nothing when empty.
  void PopHead();
  int32_t Count() const;
  // Removes and frees every element.
  void Clear();

 private:
  mutable CriticalSection lock_;
  std::deque<std::unique_ptr<QueuedChange>> items_;
};

extern ChangeQueue g_outgoingChanges;
extern ChangeQueue g_incomingChanges;

// ---- Outgoing -----------------------------------------------------------

// Takes ownership of an event and appends it to the outgoing queue. Null is
// ignored, and so is a code that is not applicable. The two link words are
// cleared. For NEW_CASE and CASE_CONTENT the case named by the event's where
// is copied now, under g_caseStoreLock, so that a later edit or deletion
// cannot change what is sent; when no case is loaded there or it is not the
// case of the event's key, the event is dropped.
void QueueChangeEvent(std::unique_ptr<ChangeEvent> event);

// Removes and frees the head of the outgoing queue; nothing when empty.
// Called by the autosave thread only.
void PopChangeEvent();

// The number of outgoing events, read under the queue's lock.
int32_t OutgoingChangeCount();

// Sending the head to the peers belongs to the peer mesh, which sets this
// hook at start-up; unset, SendChangeEvent hands the head to nobody. Listed
// with the hook tables, so UnsetListedHooks unsets it too.
using ChangeEventSender = void (*)(const QueuedChange& head);
void SetChangeEventSender(ChangeEventSender sender);
bool ChangeEventSenderSet();

// Hands the head of the outgoing queue, without removing it, to the sender.
// -1 when the queue is empty, else 0.
int SendChangeEvent();

// The autosave thread's drain: while events are queued, send the head and
// pop it. Each event is offered to the peers once, in queued order, and
// dropped after that single attempt.
void SendQueuedChangeEvents();

// ---- Incoming -----------------------------------------------------------

// Appends a received change; null is ignored, and so is a code that is not
// applicable or a NEW_CASE or CASE_CONTENT whose data is not one case's
// record and body.
void QueueIncomingChange(std::unique_ptr<IncomingChange> change);

// The oldest received change, or null; valid until PopIncomingChange.
// Called by the main thread only.
const IncomingChange* IncomingChangeHead();

// Removes the head and frees its data and the element; nothing when empty.
void PopIncomingChange();

int32_t IncomingChangeCount();

// ---- Both -----------------------------------------------------------------

// Both queues emptied, their changes freed unsent and unapplied: as before
// any session (whoever lets go of everything at once, a test fixture).
void ForgetQueuedChanges();
