#include "collab/peer_value_sync.h"

#include <cstdio>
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

// A card's sync travels in as few events as its targets' changes fill,
// never more than one per target whose values it changed. The first is the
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

// An event's bytes: how many targets follow, then a digest of the names and
// entries its steps take from the source (below), then per target its place,
// its key, how many steps follow and the steps.
constexpr size_t kDigestAt = 1;
constexpr size_t kEventHeadSize = kDigestAt + sizeof(uint32_t);
constexpr size_t kTargetHeadSize = sizeof(NodeRef) + sizeof(ObjectKey) + 1;

// One step: a byte of what it is (its kind, the form of its name and entry,
// the name's length), then the value's index and id (an add whose id is the
// last add's + one clock step and whose index the last add's + 1 carries
// none), then the name and the entry as the form says. A step whose name
// and entry are the source's value at its index may leave both out: the
// receiver holds the source and reads them there. That keeps every target
// of the largest lists (30 values with full names and entries) in one event.
enum StepOp : uint8_t { kOpName = 0, kOpAdd = 1, kOpDelete = 2, kOpNextAdd = 3 };
enum EntryForm : uint8_t { kEntryZero = 0, kEntryAmount = 1, kEntryWhole = 2, kFromSource = 3 };
constexpr int kFormShift = 2;
constexpr int kLengthShift = 4;
constexpr uint64_t kNextAddStep = uint64_t{1} << 16;  // value_order.cpp's id serial bits
// The longest a step is when it takes its name and entry from the source.
constexpr size_t kLongestSourcedStep = 1 + 1 + sizeof(uint64_t);
static_assert(kEventHeadSize + kTargetHeadSize + kNamedValues * kLongestSourcedStep <= CarrierCapacity());

bool SameNode(const NodeRef& a, const NodeRef& b) {
  return a.kind == b.kind && a.frame == b.frame && a.board == b.board && a.slot == b.slot;
}

bool RestIsZero(const OverlayValue& entry) {
  for (uint8_t b : entry.unused)
    if (b != 0) return false;
  return true;
}

// The name and entry a step sets, as the digest adds them up.
uint32_t AddToDigest(uint32_t digest, const char (&name)[16], const OverlayValue& entry) {
  const auto add = [&](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) digest = (digest ^ static_cast<const uint8_t*>(p)[i]) * 16777619u;
  };
  add(name, sizeof name);
  add(&entry, sizeof entry);
  return digest;
}
constexpr uint32_t kDigestStart = 2166136261u;

// Bytes an event's part is built in, before it is known to fit: room for
// a target's longest steps all carrying their names and entries.
struct ByteRun {
  uint8_t data[kTargetHeadSize + 2 * kNamedValues * (kLongestSourcedStep + 16 + sizeof(OverlayValue))] = {};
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

// The bytes of one step, its name and entry taken from the source or not.
void PutStep(const ValueSyncStep& step, bool fromSource, AddChain* chain, ByteRun& out) {
  uint8_t op = step.kind == kValueSyncName ? kOpName : step.kind == kValueSyncDelete ? kOpDelete : kOpAdd;
  if (op == kOpAdd && chain->id != 0 && step.id == chain->id + kNextAddStep && step.index == chain->index + 1)
    op = kOpNextAdd;
  if (op == kOpAdd || op == kOpNextAdd) *chain = AddChain{step.id, step.index};
  const bool inlined = op != kOpDelete && !fromSource;
  const size_t length = inlined ? strnlen(step.name, 15) : 0;
  uint8_t form = kEntryZero;
  if (op != kOpDelete) form = fromSource ? kFromSource : !RestIsZero(step.entry) ? kEntryWhole
                                                      : step.entry.amount != 0   ? kEntryAmount
                                                                                 : kEntryZero;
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

// Whether a step sets the source's value at its index as the source holds
// it here, so that the receiver, holding the same, may read it there.
bool IsSourcesValue(const CaseRecord& source, const ValueSyncStep& step) {
  if (step.kind == kValueSyncDelete || step.index < 0 || step.index >= source.valueCount ||
      step.index >= kNamedValues)
    return false;
  char name[16];
  SyncedValueName(source, step.index, name);
  return std::memcmp(name, step.name, sizeof name) == 0 &&
         std::memcmp(&source.overlayValues[step.index], &step.entry, sizeof step.entry) == 0;
}

// One target's part of an event: its place, key, steps and what they take
// from the source. Its steps carry their names and entries themselves when
// they all fit one event; else every step that may leaves them to the
// source.
struct TargetBlock {
  ByteRun bytes;
  uint32_t digest = kDigestStart;
};
void EncodeTarget(const CaseRecord& source, const NodeRef& target, const ObjectKey& key,
                  const std::vector<ValueSyncStep>& steps, TargetBlock& block) {
  const size_t n = steps.size();
  std::vector<bool> sourced(n, false);
  const auto encode = [&] {
    block = TargetBlock{};
    AddChain chain;
    block.bytes.Put(&target, sizeof target);
    block.bytes.Put(&key, sizeof key);
    const uint8_t count = static_cast<uint8_t>(n);
    block.bytes.Put(&count, 1);
    for (size_t k = 0; k < n; ++k) {
      PutStep(steps[k], sourced[k], &chain, block.bytes);
      if (sourced[k]) block.digest = AddToDigest(block.digest, steps[k].name, steps[k].entry);
    }
  };
  constexpr size_t kRoom = CarrierCapacity() - kEventHeadSize;
  encode();
  if (block.bytes.size <= kRoom) return;
  // Every step that may read the source does: the target's part is then
  // small enough to share its event with others.
  for (size_t k = 0; k < n; ++k) sourced[k] = IsSourcesValue(source, steps[k]);
  encode();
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
  uint8_t targets = 0;
  uint32_t digest = kDigestStart;
  const auto flush = [&] {
    if (!event) return;
    bytes->PutAt(0, targets);
    for (size_t b = 0; b < sizeof digest; ++b) bytes->PutAt(kDigestAt + b, static_cast<uint8_t>(digest >> (8 * b)));
    QueueChangeEvent(std::move(event));
    event.reset();
    bytes.reset();
  };
  const auto block = std::make_unique<TargetBlock>();
  size_t i = 0;
  while (i < changes.steps.size()) {
    const NodeRef target = changes.steps[i].target;
    size_t end = i;
    while (end < changes.steps.size() && SameNode(changes.steps[end].target, target)) ++end;
    const CaseRecord* targetRecord = GetCaseRecord(target);
    if (targetRecord) {
      EncodeTarget(*sourceRecord, target, targetRecord->ownKey, CarriedSteps(changes.steps, i, end), *block);
      if (bytes && bytes->Used() + block->bytes.size > CarrierCapacity()) flush();
      if (!event) {
        event = NewCarrier(first ? syncCode : DELETE_VALUE, source, sourceRecord->ownKey, changes.stamp);
        if (!event) return;  // no peers
        bytes = std::make_unique<CarrierBytes>(*event);
        const uint8_t head[kEventHeadSize] = {};
        bytes->Put(head, sizeof head);
        first = false;
        targets = 0;
        digest = kDigestStart;
      }
      bytes->Put(block->bytes.data, block->bytes.size);
      ++targets;
      // The digests of the targets chain in their order.
      digest = digest * 31u + block->digest;
    }
    i = end;
  }
  flush();
}

namespace {

// The name and entry a step that leaves them out reads from the source
// here: its value at the step's index, or an empty name and a cleared entry
// where the source here holds none there.
void FromSource(const CaseRecord& source, int32_t index, char (&name)[16], OverlayValue& entry) {
  std::memset(name, 0, sizeof name);
  entry = OverlayValue{};
  if (index < 0 || index >= kNamedValues || index >= source.valueCount) return;
  SyncedValueName(source, index, name);
  entry = source.overlayValues[index];
}

// Applies one target's steps, as a peer's own edit, add and delete of one
// value each would. False when the bytes end inside it.
bool ApplyTargetSteps(const ChangeEvent& event, const CaseRecord& source, CarrierBytes& bytes, uint32_t* digest) {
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
  uint32_t taken = kDigestStart;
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
      if (op != kOpDelete && form == kFromSource) {
        FromSource(source, index, name, entry);
        taken = AddToDigest(taken, name, entry);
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
  *digest = *digest * 31u + taken;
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
  uint32_t sent = 0;
  for (size_t b = 0; b < sizeof sent; ++b) sent |= uint32_t{head[kDigestAt + b]} << (8 * b);
  uint32_t digest = kDigestStart;
  bool whole = true;
  for (uint8_t t = 0; t < head[0] && whole; ++t) whole = ApplyTargetSteps(event, *source, bytes, &digest);
  RefreshValuePages();
  // Where this copy's source no longer holds (or not yet holds) what the
  // sender copied, the steps that read it took what it holds here.
  if (whole && digest != sent)
    std::fprintf(stderr,
                 "tessaly: a peer's value sync found its source case changed here; the values it copies from "
                 "there were taken as they stand here\n");
  return kApplyDone;
}
