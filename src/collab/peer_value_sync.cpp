#include "collab/peer_value_sync.h"

#include <cstring>
#include <memory>
#include <vector>

#include "board/cases/card_saves.h"
#include "board/cases/stored_case_changes.h"
#include "board/cases/value_order.h"
#include "board/cases/value_sync.h"
#include "collab/apply_steps.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/threads.h"
#include "storage/case_grid.h"

VisitedList g_syncVisited;
NodeRef g_syncRoot{};

namespace {

void CopyFromRoot(int32_t first, uint64_t stamp) {
  if (const CaseRecord* root = GetCaseRecord(g_syncRoot)) CopyValuesToList(*root, g_syncVisited, first, stamp);
}

}  // namespace

void StartLinkedWalk(const NodeRef& root) {
  g_syncRoot = root;
  WalkLinks(g_syncVisited, root);
}

void CollectBoardCasesForSync(const NodeRef& source) {
  g_syncRoot = source;
  CollectBoardCases(g_syncVisited, source);
}

void CopyValuesToVisited(uint64_t stamp) { CopyFromRoot(1, stamp); }

void CopyValuesToBoard(uint64_t stamp) { CopyFromRoot(0, stamp); }

// The event names the case by its key; the copy runs on the stored records
// for a shown board as well, which is what the shown card's command does
// to them, in the order of the stamp the sender's copy took.
ApplyResult ApplyValueSync(const ChangeEvent& event, const NodeRef& ref) {
  // A sync made by a copy of this program carries what it changed.
  if (ChangeEventOrdered(event)) return ApplySyncCarrier(event);
  const uint64_t stamp = ChangeEventFieldStamp(event);
  if (event.code == SYNC_LINKED_VALUES) {
    StartLinkedWalk(ref);
    if (g_syncVisited.count > 1) CopyValuesToVisited(stamp);
  } else {
    CollectBoardCasesForSync(ref);
    if (g_syncVisited.count > 0) CopyValuesToBoard(stamp);
  }
  return kApplyDone;
}

namespace {

// A card's sync travels as one event per target whose values it changed.
// The first is the sync event itself (SYNC_LINKED_VALUES or
// SYNC_BOARD_VALUES about the source), which a peer that does not mark its
// events repeats as the walk and copy, and which copies of this program do
// not repeat; each further target's is a DELETE_VALUE of an index no list
// reaches, which such a peer takes as nothing. Copies of this program read
// the target and its steps from the bytes those codes leave unlisted.
constexpr int32_t kSyncCarrierIndex = 0x7FFFFFFF;

// The unlisted bytes of both codes that carry a sync's steps, in order: the
// text (neither code writes one), the name, the link record, x and y, and
// the move field's free middle.
struct Region {
  size_t at;
  size_t size;
};
constexpr Region kCarrierRegions[] = {
    {offsetof(ChangeEvent, text), sizeof(ChangeEvent::text) + sizeof(ChangeEvent::name)},
    {offsetof(ChangeEvent, link), kChangeLinkSize + 2 * sizeof(int32_t)},
    {offsetof(ChangeEvent, move) + kChangeStatusDateAt, kChangeOrderedMarkAt - kChangeStatusDateAt},
};
static_assert(offsetof(ChangeEvent, name) == offsetof(ChangeEvent, text) + sizeof(ChangeEvent::text));
static_assert(offsetof(ChangeEvent, y) + sizeof(int32_t) == offsetof(ChangeEvent, move));

// Bytes written or read across the regions as one run.
class CarrierBytes {
 public:
  explicit CarrierBytes(const ChangeEvent& event) : base_(reinterpret_cast<const uint8_t*>(&event)) {}
  explicit CarrierBytes(ChangeEvent& event)
      : base_(reinterpret_cast<const uint8_t*>(&event)), out_(reinterpret_cast<uint8_t*>(&event)) {}
  static constexpr size_t Capacity() {
    size_t n = 0;
    for (const Region& r : kCarrierRegions) n += r.size;
    return n;
  }
  size_t Used() const { return used_; }
  void PutAt(size_t k, uint8_t b) { out_[Offset(k)] = b; }
  bool Put(const void* p, size_t n) {
    if (used_ + n > Capacity()) return false;
    for (size_t i = 0; i < n; ++i) out_[Offset(used_ + i)] = static_cast<const uint8_t*>(p)[i];
    used_ += n;
    return true;
  }
  bool Get(void* p, size_t n) {
    if (used_ + n > Capacity()) return false;
    for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(p)[i] = base_[Offset(used_ + i)];
    used_ += n;
    return true;
  }

 private:
  static size_t Offset(size_t k) {
    for (const Region& r : kCarrierRegions) {
      if (k < r.size) return r.at + k;
      k -= r.size;
    }
    return 0;
  }
  const uint8_t* base_;
  uint8_t* out_ = nullptr;
  size_t used_ = 0;
};

// One step: a byte of what it is (its kind, which parts of the stacked
// entry follow, the name's length), then the value's index and id (an add
// whose id is the last add's + one clock step carries none), the name and
// the entry's parts.
enum StepOp : uint8_t { kOpName = 0, kOpAdd = 1, kOpDelete = 2, kOpNextAdd = 3 };
constexpr uint8_t kHasAmount = 1 << 2;
constexpr uint8_t kHasRest = 1 << 3;
constexpr uint64_t kNextAddStep = uint64_t{1} << 16;  // value_order.cpp's id serial bits
// After the target's place and key: how many steps follow.
constexpr size_t kStepCountAt = sizeof(NodeRef) + sizeof(ObjectKey);

bool SameNode(const NodeRef& a, const NodeRef& b) {
  return a.kind == b.kind && a.frame == b.frame && a.board == b.board && a.slot == b.slot;
}

bool RestIsZero(const OverlayValue& entry) {
  for (uint8_t b : entry.unused)
    if (b != 0) return false;
  return true;
}

// The bytes of one step; `lastAdd` is the id of the carrier's last add.
std::vector<uint8_t> StepBytes(const ValueSyncStep& step, uint64_t* lastAdd) {
  std::vector<uint8_t> out;
  const size_t length = step.kind == kValueSyncDelete ? 0 : strnlen(step.name, 15);
  uint8_t op = step.kind == kValueSyncName ? kOpName : step.kind == kValueSyncDelete ? kOpDelete : kOpAdd;
  if (op == kOpAdd && *lastAdd != 0 && step.id == *lastAdd + kNextAddStep) op = kOpNextAdd;
  const bool entry = op != kOpDelete;
  uint8_t head = static_cast<uint8_t>(op | (length << 4));
  if (entry && step.entry.amount != 0) head |= kHasAmount;
  if (entry && !RestIsZero(step.entry)) head |= kHasRest;
  out.push_back(head);
  const auto put = [&](const void* p, size_t n) {
    out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  if (op != kOpNextAdd) {
    const uint8_t index = static_cast<uint8_t>(step.index);
    put(&index, 1);
    put(&step.id, sizeof step.id);
  }
  if (op == kOpAdd || op == kOpNextAdd) *lastAdd = step.id;
  put(step.name, length);
  if (head & kHasAmount) put(&step.entry.amount, sizeof step.entry.amount);
  if (head & kHasRest) put(step.entry.unused, sizeof step.entry.unused);
  return out;
}

// A new carrier for `target`: the sync event for the first, else a
// DELETE_VALUE of the carrier index; the target's place and key first.
std::unique_ptr<ChangeEvent> NewCarrier(ChangeEventCode code, const NodeRef& where, const ObjectKey& key,
                                        uint64_t stamp) {
  std::unique_ptr<ChangeEvent> event = NewCaseEvent(code, where, key);
  if (!event) return nullptr;
  std::memset(event->text, 0, sizeof event->text);
  // The sync event lists the region id of the source's card.
  event->value = code == DELETE_VALUE ? kSyncCarrierIndex : 100 + where.slot;
  SetChangeEventFieldStamp(*event, stamp);
  return event;
}

}  // namespace

void QueueValueSyncChanges(const ValueSyncChanges& changes) {
  const ChangeEventCode syncCode = changes.linked ? SYNC_LINKED_VALUES : SYNC_BOARD_VALUES;
  const NodeRef& source = changes.source;
  CriticalSectionGuard guard(g_caseStoreLock);
  const CaseRecord* sourceRecord = GetCaseRecord(source);
  bool first = sourceRecord != nullptr;
  size_t i = 0;
  while (i < changes.steps.size()) {
    const NodeRef target = changes.steps[i].target;
    const CaseRecord* targetRecord = GetCaseRecord(target);
    size_t end = i;
    while (end < changes.steps.size() && SameNode(changes.steps[end].target, target)) ++end;
    if (!targetRecord) {
      i = end;
      continue;
    }
    std::unique_ptr<ChangeEvent> event;
    std::unique_ptr<CarrierBytes> bytes;
    uint64_t lastAdd = 0;
    uint8_t count = 0;
    const auto flush = [&] {
      if (!event) return;
      bytes->PutAt(kStepCountAt, count);
      QueueChangeEvent(std::move(event));
      event.reset();
      bytes.reset();
      count = 0;
    };
    for (size_t k = i; k < end; ++k) {
      const ValueSyncStep& step = changes.steps[k];
      // An add and the name step after it travel as one.
      const bool merged = step.kind == kValueSyncAdd && k + 1 < end && changes.steps[k + 1].kind == kValueSyncName &&
                          changes.steps[k + 1].id == step.id;
      ValueSyncStep carried = merged ? changes.steps[k + 1] : step;
      carried.kind = step.kind;
      std::vector<uint8_t> encoded = StepBytes(carried, &lastAdd);
      if (bytes && bytes->Used() + encoded.size() > CarrierBytes::Capacity()) {
        flush();
        lastAdd = 0;
        encoded = StepBytes(carried, &lastAdd);
      }
      if (!event) {
        event = first ? NewCarrier(syncCode, source, sourceRecord->ownKey, changes.stamp)
                      : NewCarrier(DELETE_VALUE, target, targetRecord->ownKey, changes.stamp);
        if (!event) return;  // no peers
        bytes = std::make_unique<CarrierBytes>(*event);
        bytes->Put(&target, sizeof target);
        bytes->Put(&targetRecord->ownKey, sizeof(ObjectKey));
        bytes->Put(&count, 1);
        first = false;
      }
      bytes->Put(encoded.data(), encoded.size());
      ++count;
      if (merged) ++k;
    }
    flush();
    i = end;
  }
}

namespace {

// Applies a carrier's steps to the target case, as a peer's own edit, add
// and delete of one value each would.
ApplyResult ApplyCarriedSteps(const ChangeEvent& event, const NodeRef& target, CarrierBytes& bytes) {
  CaseRecord* record = GetCaseRecord(target);
  if (!record) return kApplyDropped;
  const uint64_t stamp = ChangeEventFieldStamp(event);
  uint64_t lastAdd = 0;
  uint8_t count = 0;
  if (!bytes.Get(&count, 1)) return kApplyDropped;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    uint8_t head = 0;
    for (uint8_t n = 0; n < count && bytes.Get(&head, 1); ++n) {
      const uint8_t op = head & 3;
      uint8_t index = 0;
      uint64_t id = 0;
      if (op != kOpNextAdd && (!bytes.Get(&index, 1) || !bytes.Get(&id, sizeof id))) break;
      if (op == kOpNextAdd) {
        if (lastAdd == 0) break;
        id = lastAdd + kNextAddStep;
      }
      char name[16] = {};
      OverlayValue entry{};
      if (!bytes.Get(name, head >> 4)) break;
      if ((head & kHasAmount) && !bytes.Get(&entry.amount, sizeof entry.amount)) break;
      if ((head & kHasRest) && !bytes.Get(entry.unused, sizeof entry.unused)) break;
      if (op == kOpDelete) {
        const int32_t v = id ? FindValueById(*record, id) : index < record->valueCount ? index : -1;
        if (v >= 0) RemoveNamedValue(*record, v);
        continue;
      }
      if (op == kOpAdd || op == kOpNextAdd) {
        lastAdd = id;
        if (!InsertNamedValue(*record, name, id)) continue;
      }
      const int32_t v = id ? FindValueById(*record, id) : index < record->valueCount ? index : -1;
      if (v >= 0) LandValueName(*record, v, name, entry, stamp);
    }
    SaveChangedRecordWithLockHeld(target);
  }
  RefreshValuePages();
  RefreshAssessments(target);
  return kApplyDone;
}

// The target a carrier names: its place and key, found as an event's case.
bool CarriedTarget(CarrierBytes& bytes, NodeRef* target) {
  ChangeEvent probe{};
  probe.code = DELETE_VALUE;
  MarkChangeEventOrdered(probe);
  if (!bytes.Get(&probe.where, sizeof probe.where) || !bytes.Get(&probe.key, sizeof probe.key)) return false;
  if (!EventKeyGiven(probe)) return false;
  return FindEventCase(probe, target);
}

}  // namespace

bool IsValueSyncCarrier(const ChangeEvent& event) {
  return ChangeEventOrdered(event) && event.code == DELETE_VALUE && event.value == kSyncCarrierIndex;
}

ApplyResult ApplySyncCarrier(const ChangeEvent& event) {
  CarrierBytes bytes(event);
  NodeRef target{};
  if (!CarriedTarget(bytes, &target)) return kApplyDropped;
  return ApplyCarriedSteps(event, target, bytes);
}
