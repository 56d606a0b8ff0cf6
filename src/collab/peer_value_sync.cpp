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

// A card's sync travels in as few events as its targets' changes fill:
// several targets share one where they fit, and only a target whose steps
// outgrow one event takes more. The first is the
// sync event itself (SYNC_LINKED_VALUES or SYNC_BOARD_VALUES about the
// source), which a peer that does not mark its events repeats as the walk
// and copy, and which copies of this program do not repeat; the others are
// DELETE_VALUE of an index no list reaches, about the source as well, which
// such a peer takes as nothing. Copies of this program read the targets and
// their steps from the bytes those codes leave unlisted.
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

constexpr size_t CarrierCapacity() {
  size_t n = 0;
  for (const Region& r : kCarrierRegions) n += r.size;
  return n;
}

// Bytes written or read across the regions as one run.
class CarrierBytes {
 public:
  explicit CarrierBytes(const ChangeEvent& event) : base_(reinterpret_cast<const uint8_t*>(&event)) {}
  explicit CarrierBytes(ChangeEvent& event)
      : base_(reinterpret_cast<const uint8_t*>(&event)), out_(reinterpret_cast<uint8_t*>(&event)) {}
  size_t Used() const { return used_; }
  void PutAt(size_t k, uint8_t b) { out_[Offset(k)] = b; }
  bool Put(const void* p, size_t n) {
    if (used_ + n > CarrierCapacity()) return false;
    for (size_t i = 0; i < n; ++i) out_[Offset(used_ + i)] = static_cast<const uint8_t*>(p)[i];
    used_ += n;
    return true;
  }
  bool Get(void* p, size_t n) {
    if (used_ + n > CarrierCapacity()) return false;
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

// An event's bytes: how many target parts follow, then per part its
// target's place, its key, how many steps follow and the steps. A target
// whose steps do not fit one event goes in consecutive parts, each in its
// own event: every step carries its name and entry, so what a target ends
// with never depends on what another copy holds of the source.
constexpr size_t kEventHeadSize = 1;
constexpr size_t kTargetHeadSize = sizeof(NodeRef) + sizeof(ObjectKey) + 1;

// One step: a byte of what it is (its kind, the form of its entry, the
// name's length), then the value's index and id (an add whose id is the
// last add's + one clock step and whose index the last add's + 1 carries
// none), then the name and the entry as the form says.
enum StepOp : uint8_t { kOpName = 0, kOpAdd = 1, kOpDelete = 2, kOpNextAdd = 3 };
enum EntryForm : uint8_t { kEntryZero = 0, kEntryAmount = 1, kEntryWhole = 2 };
constexpr int kFormShift = 2;
constexpr int kLengthShift = 4;
constexpr uint64_t kNextAddStep = uint64_t{1} << 16;  // value_order.cpp's id serial bits
constexpr size_t kLongestStep = 1 + 1 + sizeof(uint64_t) + 15 + sizeof(OverlayValue);
constexpr size_t kPartRoom = CarrierCapacity() - kEventHeadSize;
// Every part holds at least one step.
static_assert(kTargetHeadSize + kLongestStep <= kPartRoom);

bool SameNode(const NodeRef& a, const NodeRef& b) {
  return a.kind == b.kind && a.frame == b.frame && a.board == b.board && a.slot == b.slot;
}

bool RestIsZero(const OverlayValue& entry) {
  for (uint8_t b : entry.unused)
    if (b != 0) return false;
  return true;
}

// Bytes an event's part is built in.
struct ByteRun {
  uint8_t data[kPartRoom] = {};
  size_t size = 0;
  void Put(const void* p, size_t n) {
    if (size + n > sizeof data) return;
    std::memcpy(data + size, p, n);
    size += n;
  }
};

// The chain of adds a target's steps make: the last add's id and index.
struct AddChain {
  uint64_t id = 0;
  int32_t index = -1;
};

// The bytes of one step.
void PutStep(const ValueSyncStep& step, AddChain* chain, ByteRun& out) {
  uint8_t op = step.kind == kValueSyncName ? kOpName : step.kind == kValueSyncDelete ? kOpDelete : kOpAdd;
  if (op == kOpAdd && chain->id != 0 && step.id == chain->id + kNextAddStep && step.index == chain->index + 1)
    op = kOpNextAdd;
  if (op == kOpAdd || op == kOpNextAdd) *chain = AddChain{step.id, step.index};
  const size_t length = op != kOpDelete ? strnlen(step.name, 15) : 0;
  uint8_t form = kEntryZero;
  if (op != kOpDelete) form = !RestIsZero(step.entry) ? kEntryWhole : step.entry.amount != 0 ? kEntryAmount : kEntryZero;
  const uint8_t head = static_cast<uint8_t>(op | (form << kFormShift) | (length << kLengthShift));
  out.Put(&head, 1);
  if (op != kOpNextAdd) {
    const uint8_t index = static_cast<uint8_t>(step.index);
    out.Put(&index, 1);
    out.Put(&step.id, sizeof step.id);
  }
  out.Put(step.name, length);
  if (form == kEntryAmount) out.Put(&step.entry.amount, sizeof step.entry.amount);
  if (form == kEntryWhole) out.Put(&step.entry, sizeof step.entry);
}

// The next part of a target's steps, from `from` on: as many as fit the
// room a part has. Returns where the next part starts.
size_t EncodePart(const NodeRef& target, const ObjectKey& key, const std::vector<ValueSyncStep>& steps, size_t from,
                  ByteRun& part) {
  part.size = 0;
  part.Put(&target, sizeof target);
  part.Put(&key, sizeof key);
  const size_t countAt = part.size;
  part.Put("", 1);
  AddChain chain;
  size_t k = from;
  for (; k < steps.size(); ++k) {
    ByteRun step;
    AddChain next = chain;
    PutStep(steps[k], &next, step);
    if (part.size + step.size > kPartRoom) break;
    part.Put(step.data, step.size);
    chain = next;
  }
  part.data[countAt] = static_cast<uint8_t>(k - from);
  return k;
}

// A new event about the source: the sync event for the first, else a
// DELETE_VALUE of the carrier index.
std::unique_ptr<ChangeEvent> NewCarrier(ChangeEventCode code, const NodeRef& source, const ObjectKey& key,
                                        uint64_t stamp) {
  std::unique_ptr<ChangeEvent> event = NewCaseEvent(code, source, key);
  if (!event) return nullptr;
  std::memset(event->text, 0, sizeof event->text);
  // The sync event lists the region id of the source's card.
  event->value = code == DELETE_VALUE ? kSyncCarrierIndex : 100 + source.slot;
  SetChangeEventFieldStamp(*event, stamp);
  return event;
}

// The steps of one target, an add and the name step after it as one.
std::vector<ValueSyncStep> CarriedSteps(const std::vector<ValueSyncStep>& steps, size_t from, size_t end) {
  std::vector<ValueSyncStep> out;
  for (size_t k = from; k < end; ++k) {
    const ValueSyncStep& step = steps[k];
    const bool merged = step.kind == kValueSyncAdd && k + 1 < end && steps[k + 1].kind == kValueSyncName &&
                        steps[k + 1].id == step.id;
    out.push_back(merged ? steps[k + 1] : step);
    out.back().kind = step.kind;
    if (merged) ++k;
  }
  return out;
}

}  // namespace

void QueueValueSyncChanges(const ValueSyncChanges& changes) {
  const ChangeEventCode syncCode = changes.linked ? SYNC_LINKED_VALUES : SYNC_BOARD_VALUES;
  const NodeRef& source = changes.source;
  CriticalSectionGuard guard(g_caseStoreLock);
  const CaseRecord* sourceRecord = GetCaseRecord(source);
  if (!sourceRecord) return;
  std::unique_ptr<ChangeEvent> event;
  std::unique_ptr<CarrierBytes> bytes;
  bool first = true;
  uint8_t parts = 0;
  const auto flush = [&] {
    if (!event) return;
    bytes->PutAt(0, parts);
    QueueChangeEvent(std::move(event));
    event.reset();
    bytes.reset();
  };
  const auto part = std::make_unique<ByteRun>();
  size_t i = 0;
  while (i < changes.steps.size()) {
    const NodeRef target = changes.steps[i].target;
    size_t end = i;
    while (end < changes.steps.size() && SameNode(changes.steps[end].target, target)) ++end;
    const CaseRecord* targetRecord = GetCaseRecord(target);
    const std::vector<ValueSyncStep> steps =
        targetRecord ? CarriedSteps(changes.steps, i, end) : std::vector<ValueSyncStep>{};
    for (size_t from = 0; from < steps.size();) {
      from = EncodePart(target, targetRecord->ownKey, steps, from, *part);
      if (bytes && bytes->Used() + part->size > CarrierCapacity()) flush();
      if (!event) {
        event = NewCarrier(first ? syncCode : DELETE_VALUE, source, sourceRecord->ownKey, changes.stamp);
        if (!event) return;  // no peers
        bytes = std::make_unique<CarrierBytes>(*event);
        bytes->Put("", kEventHeadSize);
        first = false;
        parts = 0;
      }
      bytes->Put(part->data, part->size);
      ++parts;
    }
    i = end;
  }
  flush();
}

namespace {

// Applies one target's steps, as a peer's own edit, add and delete of one
// value each would. False when the bytes end inside it.
bool ApplyTargetSteps(const ChangeEvent& event, const CaseRecord& source, CarrierBytes& bytes) {
  ChangeEvent probe{};
  probe.code = DELETE_VALUE;
  MarkChangeEventOrdered(probe);
  uint8_t count = 0;
  if (!bytes.Get(&probe.where, sizeof probe.where) || !bytes.Get(&probe.key, sizeof probe.key) ||
      !bytes.Get(&count, 1))
    return false;
  NodeRef target{};
  CaseRecord* record = nullptr;
  if (EventKeyGiven(probe) && FindEventCase(probe, &target)) record = GetCaseRecord(target);
  if (record == &source) record = nullptr;
  const uint64_t stamp = ChangeEventFieldStamp(event);
  AddChain chain;
  bool whole = true;
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    for (uint8_t n = 0; n < count; ++n) {
      uint8_t head = 0;
      if (!bytes.Get(&head, 1)) {
        whole = false;
        break;
      }
      const uint8_t op = head & 3;
      const uint8_t form = (head >> kFormShift) & 3;
      uint8_t index = 0;
      uint64_t id = 0;
      if (op == kOpNextAdd) {
        if (chain.id == 0) {
          whole = false;
          break;
        }
        id = chain.id + kNextAddStep;
        index = static_cast<uint8_t>(chain.index + 1);
      } else if (!bytes.Get(&index, 1) || !bytes.Get(&id, sizeof id)) {
        whole = false;
        break;
      }
      char name[16] = {};
      OverlayValue entry{};
      bool read = bytes.Get(name, head >> kLengthShift);
      if (form == kEntryAmount) read = read && bytes.Get(&entry.amount, sizeof entry.amount);
      if (form == kEntryWhole) read = read && bytes.Get(&entry, sizeof entry);
      if (!read) {
        whole = false;
        break;
      }
      if (op == kOpAdd || op == kOpNextAdd) chain = AddChain{id, index};
      if (!record) continue;  // the target is not here: its steps are passed over
      if (op == kOpDelete) {
        const int32_t v = id ? FindValueById(*record, id) : index < record->valueCount ? index : -1;
        if (v >= 0) RemoveNamedValue(*record, v);
        continue;
      }
      if ((op == kOpAdd || op == kOpNextAdd) && !InsertNamedValue(*record, name, id)) continue;
      const int32_t v = id ? FindValueById(*record, id) : index < record->valueCount ? index : -1;
      if (v >= 0) LandValueName(*record, v, name, entry, stamp);
    }
    if (record) SaveChangedRecordWithLockHeld(target);
  }
  if (record) RefreshAssessments(target);
  return whole;
}

}  // namespace

bool IsValueSyncCarrier(const ChangeEvent& event) {
  return ChangeEventOrdered(event) && event.code == DELETE_VALUE && event.value == kSyncCarrierIndex;
}

ApplyResult ApplySyncCarrier(const ChangeEvent& event) {
  NodeRef sourceRef{};
  if (!FindEventCase(event, &sourceRef)) return kApplyDropped;
  const CaseRecord* source = GetCaseRecord(sourceRef);
  if (!source) return kApplyDropped;
  CarrierBytes bytes(event);
  uint8_t head[kEventHeadSize] = {};
  if (!bytes.Get(head, sizeof head)) return kApplyDropped;
  bool whole = true;
  for (uint8_t t = 0; t < head[0] && whole; ++t) whole = ApplyTargetSteps(event, *source, bytes);
  RefreshValuePages();
  return kApplyDone;
}
