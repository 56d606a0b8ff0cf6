#include "collab/peer_value_sync.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include "board/cases/card_saves.h"
#include "board/cases/stored_case_changes.h"
#include "board/cases/value_order.h"
#include "board/cases/value_sync.h"
#include "collab/apply_steps.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "collab/value_sync_bytes.h"
#include "collab/value_sync_tables.h"
#include "platform/coding.h"
#include "platform/threads.h"
#include "storage/case_grid.h"

VisitedList g_syncVisited;
NodeRef g_syncRoot{};

void ForgetSyncWalk() {
  g_syncVisited = VisitedList{};
  g_syncRoot = NodeRef{};
}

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

// A card's sync travels in as few events as its targets' parts fill:
// several targets share one, and only a target whose steps outgrow one
// (names written out in full) takes more. The first is the sync event itself
// (SYNC_LINKED_VALUES or SYNC_BOARD_VALUES about the source), which a peer
// that does not mark its events repeats as the walk and copy, and which
// copies of this program do not repeat; the others are DELETE_VALUE of an
// index no list reaches, about the source as well, which such a peer takes
// as nothing. Copies of this program read the table and the targets' steps
// from the bytes those codes leave unlisted (value_sync_bytes.h).
constexpr int32_t kSyncCarrierIndex = 0x7FFFFFFF;
// Every event of one sync carries its id, by which a receiver keeps the
// sync's table apart from other syncs' (value_sync_tables.h), where a
// value's change carries the value's id: the carriers name no value.
constexpr size_t kSyncIdAt = kChangeValueIdAt;
// An event's bytes: how many table entries, how many target parts, then the
// entries and the parts, the table's entries ahead of every part.
constexpr size_t kEventHeadSize = 2;
constexpr size_t kEventRoom = kCarrierCapacity - kEventHeadSize;

// Random across programs started at the same moment: two peers' syncs
// never share an id.
uint64_t NewSyncId() {
  static std::mutex lock;
  static std::mt19937_64 generator{std::random_device{}()};
  std::lock_guard guard(lock);
  uint64_t id = 0;
  while (id == 0) id = generator();
  return id;
}

bool SameNode(const NodeRef& a, const NodeRef& b) {
  return a.kind == b.kind && a.frame == b.frame && a.board == b.board && a.slot == b.slot;
}

// The name and entry a step writes, as it travels: the name up to its end.
SyncedName NamedBy(const ValueSyncStep& step) {
  SyncedName named;
  std::memcpy(named.name, step.name, strnlen(step.name, sizeof named.name - 1));
  named.entry = step.entry;
  return named;
}

// One target's steps, an add and the name step after it as one.
struct TargetSteps {
  NodeRef target{};
  ObjectKey key{};
  std::vector<CarriedStep> steps;
};
TargetSteps CarriedSteps(const std::vector<ValueSyncStep>& steps, size_t from, size_t end, const ObjectKey& key) {
  TargetSteps out{steps[from].target, key, {}};
  for (size_t k = from; k < end; ++k) {
    const ValueSyncStep& step = steps[k];
    const bool merged = step.kind == kValueSyncAdd && k + 1 < end && steps[k + 1].kind == kValueSyncName &&
                        steps[k + 1].id == step.id;
    CarriedStep carried;
    carried.kind = step.kind;
    carried.index = step.index;
    carried.id = step.id;
    if (step.kind != kValueSyncDelete) carried.named = NamedBy(merged ? steps[k + 1] : step);
    out.steps.push_back(carried);
    if (merged) ++k;
  }
  return out;
}

// The names the steps write, by the index where they first write each (the
// source's own index but in odd cases). Only entries a step names travel.
struct SourceTable {
  std::array<SyncedName, kNamedValues> entries{};
  std::array<bool, kNamedValues> held{};
  std::array<bool, kNamedValues> named{};
};

// Points each step at the table's entry it writes, making the entry where
// none is at its index yet; a name the table holds elsewhere only is named
// by its place, one it does not hold is written out.
void NameFromTable(std::vector<TargetSteps>& targets, SourceTable& table) {
  for (TargetSteps& target : targets) {
    for (CarriedStep& step : target.steps) {
      if (step.kind == kValueSyncDelete) continue;
      step.tableIndex = kNameWritten;
      if (step.index < 0 || step.index >= kNamedValues) continue;
      if (!table.held[step.index]) {
        table.entries[step.index] = step.named;
        table.held[step.index] = true;
      }
      step.tableIndex = SameSyncedName(table.entries[step.index], step.named) ? kNameAtIndex : kNameWritten;
      for (int32_t j = 0; j < kNamedValues && step.tableIndex == kNameWritten; ++j)
        if (table.held[j] && SameSyncedName(table.entries[j], step.named)) step.tableIndex = j;
      if (step.tableIndex != kNameWritten)
        table.named[step.tableIndex == kNameAtIndex ? step.index : step.tableIndex] = true;
    }
  }
}

// The spare bytes of each event of a sync, filled in order.
struct PackedEvent {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kEventHeadSize, 0);
};
class EventPacker {
 public:
  void Entry(int32_t index, const SyncedName& named) {
    std::vector<uint8_t> entry;
    PutTableEntry(index, named, entry);
    Place(entry, /*entry=*/true);
  }
  void Target(const TargetSteps& target) {
    for (size_t from = 0; from < target.steps.size();) {
      std::vector<uint8_t> part;
      from = PutTargetPart(target.target, target.key, target.steps, from, kEventRoom, part);
      Place(part, /*entry=*/false);
    }
  }
  std::vector<PackedEvent> Take() { return std::move(events_); }

 private:
  void Place(const std::vector<uint8_t>& bytes, bool entry) {
    // A new event where this one is full, or an entry would follow a part.
    if (events_.empty() || events_.back().bytes.size() + bytes.size() > kCarrierCapacity ||
        (entry && events_.back().bytes[1] != 0))
      events_.emplace_back();
    PackedEvent& event = events_.back();
    event.bytes.insert(event.bytes.end(), bytes.begin(), bytes.end());
    ++event.bytes[entry ? 0 : 1];
  }
  std::vector<PackedEvent> events_;
};

// The events of a sync: with the table ahead of the targets, or with every
// name written out in its step.
std::vector<PackedEvent> PackSync(std::vector<TargetSteps> targets, bool withTable) {
  EventPacker packer;
  if (withTable) {
    SourceTable table;
    NameFromTable(targets, table);
    for (int32_t j = 0; j < kNamedValues; ++j)
      if (table.named[j]) packer.Entry(j, table.entries[j]);
  }
  for (const TargetSteps& target : targets) packer.Target(target);
  return packer.Take();
}

// A new event about the source: the sync event for the first, else a
// DELETE_VALUE of the carrier index.
std::unique_ptr<ChangeEvent> NewCarrier(ChangeEventCode code, const NodeRef& source, const ObjectKey& key,
                                        uint64_t stamp, uint64_t syncId) {
  std::unique_ptr<ChangeEvent> event = NewCaseEvent(code, source, key);
  if (!event) return nullptr;
  std::memset(event->text, 0, sizeof event->text);
  // The sync event lists the region id of the source's card.
  event->value = code == DELETE_VALUE ? kSyncCarrierIndex : 100 + source.slot;
  SetChangeEventFieldStamp(*event, stamp);
  coding::PutU64(event->move + kSyncIdAt, syncId);
  return event;
}

}  // namespace

void QueueValueSyncChanges(const ValueSyncChanges& changes) {
  const ChangeEventCode syncCode = changes.linked ? SYNC_LINKED_VALUES : SYNC_BOARD_VALUES;
  const NodeRef& source = changes.source;
  CriticalSectionGuard guard(g_caseStoreLock);
  const CaseRecord* sourceRecord = GetCaseRecord(source);
  if (!sourceRecord) return;
  std::vector<TargetSteps> targets;
  for (size_t i = 0, end = 0; i < changes.steps.size(); i = end) {
    end = i;
    while (end < changes.steps.size() && SameNode(changes.steps[end].target, changes.steps[i].target)) ++end;
    if (const CaseRecord* target = GetCaseRecord(changes.steps[i].target))
      targets.push_back(CarriedSteps(changes.steps, i, end, target->ownKey));
  }
  // The table pays where targets share names; a sync onto one or two
  // targets goes as well with its names written out, and then needs no
  // table on the receiving side.
  std::vector<PackedEvent> packed = PackSync(targets, false);
  std::vector<PackedEvent> tabled = PackSync(targets, true);
  if (tabled.size() < packed.size()) packed = std::move(tabled);
  const uint64_t syncId = NewSyncId();
  for (size_t e = 0; e < packed.size(); ++e) {
    std::unique_ptr<ChangeEvent> event =
        NewCarrier(e == 0 ? syncCode : DELETE_VALUE, source, sourceRecord->ownKey, changes.stamp, syncId);
    if (!event) return;  // no peers
    CarrierBytes(*event).PutAll(packed[e].bytes);
    QueueChangeEvent(std::move(event));
  }
}

namespace {

// Applies one target's part, as a peer's own edit, add and delete of one
// value each would. False when the bytes end inside it: nothing after it
// is read.
bool ApplyTargetPart(const ChangeEvent& event, uint64_t syncId, CarrierBytes& bytes) {
  ChangeEvent probe{};
  probe.code = DELETE_VALUE;
  MarkChangeEventOrdered(probe);
  std::vector<CarriedStep> steps;
  if (!GetTargetPart(bytes, &probe.where, &probe.key, &steps)) return false;
  for (CarriedStep& step : steps) {
    if (step.kind == kValueSyncDelete || step.tableIndex == kNameWritten) continue;
    const SyncedName* named =
        SyncTableEntry(syncId, step.tableIndex == kNameAtIndex ? step.index : step.tableIndex);
    if (!named) {
      // Without the names the sender wrote, the target is left as it is.
      std::fprintf(stderr, "tessaly: a value sync's step was passed over: its names did not arrive\n");
      return true;
    }
    step.named = *named;
  }
  NodeRef target{};
  if (!EventKeyGiven(probe) || !FindEventCase(probe, &target)) return true;  // not here
  CaseRecord* record = GetCaseRecord(target);
  // The source keeps its values: the sender never makes it a target.
  if (!record || EventKeyMatches(event, record->ownKey)) return true;
  const uint64_t stamp = ChangeEventFieldStamp(event);
  {
    CriticalSectionGuard guard(g_caseStoreLock);
    for (const CarriedStep& step : steps) {
      const auto valueOf = [&] {
        return step.id ? FindValueById(*record, step.id) : step.index < record->valueCount ? step.index : -1;
      };
      if (step.kind == kValueSyncDelete) {
        if (const int32_t v = valueOf(); v >= 0) RemoveNamedValue(*record, v);
        continue;
      }
      if (step.kind == kValueSyncAdd && !InsertNamedValue(*record, step.named.name, step.id)) continue;
      if (const int32_t v = valueOf(); v >= 0) LandValueName(*record, v, step.named.name, step.named.entry, stamp);
    }
    SaveChangedRecordWithLockHeld(target);
  }
  RefreshAssessments(target);
  return true;
}

}  // namespace

bool IsValueSyncCarrier(const ChangeEvent& event) {
  return ChangeEventOrdered(event) && event.code == DELETE_VALUE && event.value == kSyncCarrierIndex;
}

bool CarriesValueSyncSteps(const ChangeEvent& event) {
  return IsValueSyncCarrier(event) ||
         (ChangeEventOrdered(event) && (event.code == SYNC_LINKED_VALUES || event.code == SYNC_BOARD_VALUES));
}

ApplyResult ApplySyncCarrier(const ChangeEvent& event) {
  if (!CarriesValueSyncSteps(event)) return kApplyDropped;
  // Every sync this build sends has an id; one without is an earlier
  // build's, whose bytes are laid out otherwise.
  const uint64_t syncId = coding::GetU64(event.move + kSyncIdAt);
  if (syncId == 0) return kApplyDropped;
  CarrierBytes bytes(event);
  uint8_t head[kEventHeadSize] = {};
  if (!bytes.Get(head, sizeof head)) return kApplyDropped;
  bool whole = true;
  for (uint8_t t = 0; t < head[0] && whole; ++t) {
    int32_t index = 0;
    SyncedName named;
    whole = GetTableEntry(bytes, &index, &named);
    if (whole) KeepSyncTableEntry(syncId, index, named);
  }
  for (uint8_t p = 0; p < head[1] && whole; ++p) whole = ApplyTargetPart(event, syncId, bytes);
  RefreshValuePages();
  return kApplyDone;
}
