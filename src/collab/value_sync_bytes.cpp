/*
 * Packs a value sync's table entries and target parts into the spare bytes of a change event, and
 * reads them back. The regions below join into one run of kCarrierCapacity bytes, which
 * CarrierBytes reads in order and writes from its start. A part is a target ref, its key, a step
 * count and the steps. Each step is coded against a StepContext that starts fresh in every part
 * and moves on after every step, so a part reads on its own, but its steps read only in the order
 * written.
 */
#include "collab/value_sync_bytes.h"

#include <cstring>

namespace {

// The spare bytes of both codes that carry a sync, in order: the text
// (neither code writes one) and the name, the link record with x and y, and
// the move field's free middle.
struct Region {
  size_t at;
  size_t size;
};
// Writer and reader walk these regions in this order as one run, so changing an order or a size
// here changes every carrier's layout.
constexpr Region kCarrierRegions[] = {
    {offsetof(ChangeEvent, text), sizeof(ChangeEvent::text) + sizeof(ChangeEvent::name)},
    {offsetof(ChangeEvent, link), kChangeLinkSize + 2 * sizeof(int32_t)},
    {offsetof(ChangeEvent, move) + kChangeStatusDateAt, kChangeOrderedMarkAt - kChangeStatusDateAt},
};
static_assert(offsetof(ChangeEvent, name) == offsetof(ChangeEvent, text) + sizeof(ChangeEvent::text));
static_assert(offsetof(ChangeEvent, y) + sizeof(int32_t) == offsetof(ChangeEvent, move));

constexpr size_t RegionsSize() {
  size_t n = 0;
  for (const Region& r : kCarrierRegions) n += r.size;
  return n;
}
static_assert(RegionsSize() == kCarrierCapacity);

// Maps byte k of the run to its offset in the event; k equal to the first region's size lands on
// the link's first byte. Get and PutAll check against kCarrierCapacity first, so the 0 below is
// never reached through them.
size_t CarrierOffset(size_t k) {
  for (const Region& r : kCarrierRegions) {
    if (k < r.size) return r.at + k;
    k -= r.size;
  }
  return 0;
}

// A step's first byte: what it does, whether its index follows the step
// before (one up for a name or an add, one down for a delete: the order the
// sync takes them in), how its id is given and where its name comes from.
// An add whose id is the last add's + one clock step and whose index the
// last add's + 1 ("the next add", every add after the first onto a target)
// carries neither.
enum StepOp : uint8_t { kOpName = 0, kOpAdd = 1, kOpDelete = 2, kOpNextAdd = 3 };
constexpr uint8_t kOpMask = 3;
constexpr uint8_t kIndexFollows = 1 << 2;
enum IdForm : uint8_t { kIdZero = 0, kIdFromLast = 1, kIdWhole = 2 };
constexpr int kIdShift = 3;
enum NameForm : uint8_t { kNameFromIndex = 0, kNameFromTable = 1, kNameInStep = 2 };
constexpr int kNameShift = 5;
constexpr uint64_t kNextAddStep = uint64_t{1} << 16;  // value_order.cpp's id serial bits

// A written-out name: a byte of its length and the entry's form, the name,
// then the entry as the form says.
enum EntryForm : uint8_t { kEntryZero = 0, kEntryAmount = 1, kEntryWhole = 2 };
constexpr int kEntryShift = 4;
constexpr size_t kLongestName = 15;

constexpr size_t kPartHeadSize = sizeof(NodeRef) + sizeof(ObjectKey) + 1;

// What a part's steps are read against: the step before and the last add.
struct StepContext {
  // With -1 and 0, a first name or add at index 0 counts as following, and the next-add form stays
  // unused until the part has had an add.
  int32_t index = -1;
  uint64_t id = 0;
  int32_t addIndex = -1;
  uint64_t addId = 0;
  void After(const CarriedStep& step) {
    index = step.index;
    id = step.id;
    if (step.kind == kValueSyncAdd) {
      addIndex = step.index;
      addId = step.id;
    }
  }
  bool NextAdd(const CarriedStep& step) const {
    return step.kind == kValueSyncAdd && addId != 0 && step.id == addId + kNextAddStep &&
           step.index == addIndex + 1;
  }
  int32_t FollowingIndex(ValueSyncStepKind kind) const { return kind == kValueSyncDelete ? index - 1 : index + 1; }
};

// Only the unused bytes are checked; when they are zero, PutName sends at most the amount.
bool RestIsZero(const OverlayValue& entry) {
  for (uint8_t b : entry.unused)
    if (b != 0) return false;
  return true;
}

void Put(std::vector<uint8_t>& out, const void* p, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(p);
  out.insert(out.end(), bytes, bytes + n);
}

// Ids of one list grow with its order, so most differ from the step
// before's by a few bytes.
uint64_t ZigZag(uint64_t delta) {
  const auto n = static_cast<int64_t>(delta);
  return (static_cast<uint64_t>(n) << 1) ^ static_cast<uint64_t>(n >> 63);
}
// ~(z & 1) + 1 is all ones when the low bit is set, so 1 gives -1 and 2 gives 1.
uint64_t UnZigZag(uint64_t z) { return (z >> 1) ^ (~(z & 1) + 1); }

size_t VarintSize(uint64_t v) {
  size_t n = 1;
  for (; v >= 0x80; v >>= 7) ++n;
  return n;
}
void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
  for (; v >= 0x80; v >>= 7) out.push_back(static_cast<uint8_t>(v | 0x80));
  out.push_back(static_cast<uint8_t>(v));
}
// Reads at most ten bytes; a tenth byte still marked to continue fails, as does a run that ends
// mid-number.
bool GetVarint(CarrierBytes& bytes, uint64_t* v) {
  *v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    uint8_t b = 0;
    if (!bytes.Get(&b, 1)) return false;
    *v |= uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

// The length is capped at 15 so it fits the head's low four bits, with the entry form in the bits
// above.
void PutName(const SyncedName& named, std::vector<uint8_t>& out) {
  const size_t length = strnlen(named.name, kLongestName);
  const uint8_t form = RestIsZero(named.entry) ? (named.entry.amount != 0 ? kEntryAmount : kEntryZero) : kEntryWhole;
  out.push_back(static_cast<uint8_t>(length | (form << kEntryShift)));
  Put(out, named.name, length);
  if (form == kEntryAmount) Put(out, &named.entry.amount, sizeof named.entry.amount);
  if (form == kEntryWhole) Put(out, &named.entry, sizeof named.entry);
}

// The reset leaves zero whatever the form does not carry; a form above kEntryWhole fails the read.
bool GetName(CarrierBytes& bytes, SyncedName* named) {
  *named = SyncedName{};
  uint8_t head = 0;
  if (!bytes.Get(&head, 1)) return false;
  const uint8_t form = head >> kEntryShift;
  if (form > kEntryWhole || !bytes.Get(named->name, head & 0x0F)) return false;
  if (form == kEntryAmount) return bytes.Get(&named->entry.amount, sizeof named->entry.amount);
  if (form == kEntryWhole) return bytes.Get(&named->entry, sizeof named->entry);
  return true;
}

uint8_t NameFormOf(const CarriedStep& step) {
  return step.tableIndex == kNameAtIndex ? kNameFromIndex : step.tableIndex >= 0 ? kNameFromTable : kNameInStep;
}

// Take a name at index 2 with id 0x50000, and after it an add at index 3 with id 0x60000, with no
// add earlier in the part. The index follows, and the difference 0x10000 zigzags to 0x20000, a
// three-byte varint. So the add takes its head, three id bytes and then its name.
void PutStep(const CarriedStep& step, const StepContext& before, std::vector<uint8_t>& out) {
  const uint8_t nameForm = step.kind == kValueSyncDelete ? 0 : NameFormOf(step);
  if (before.NextAdd(step)) {
    out.push_back(static_cast<uint8_t>(kOpNextAdd | (nameForm << kNameShift)));
  } else {
    const uint8_t op = step.kind == kValueSyncName ? kOpName : step.kind == kValueSyncAdd ? kOpAdd : kOpDelete;
    const bool follows = step.index == before.FollowingIndex(step.kind);
    const uint64_t fromLast = ZigZag(step.id - before.id);
    // A varint of eight bytes or more saves nothing over the id's own eight, so the id goes whole.
    const uint8_t idForm = step.id == 0 ? kIdZero : VarintSize(fromLast) < sizeof step.id ? kIdFromLast : kIdWhole;
    out.push_back(
        static_cast<uint8_t>(op | (follows ? kIndexFollows : 0) | (idForm << kIdShift) | (nameForm << kNameShift)));
    // One byte; GetStep refuses any index at or above kNamedValues.
    if (!follows) out.push_back(static_cast<uint8_t>(step.index));
    if (idForm == kIdFromLast) PutVarint(out, fromLast);
    if (idForm == kIdWhole) Put(out, &step.id, sizeof step.id);
  }
  if (step.kind == kValueSyncDelete) return;
  if (nameForm == kNameFromTable) out.push_back(static_cast<uint8_t>(step.tableIndex));
  if (nameForm == kNameInStep) PutName(step.named, out);
}

// Undoes PutStep against the same context. It fails on a run that ends early, a next add with no
// add before it, an id or name form of 3, or an index or table index outside 0 to kNamedValues -
// 1.
bool GetStep(CarrierBytes& bytes, const StepContext& before, CarriedStep* step) {
  *step = CarriedStep{};
  uint8_t head = 0;
  if (!bytes.Get(&head, 1)) return false;
  const uint8_t op = head & kOpMask;
  if (op == kOpNextAdd) {
    if (before.addId == 0) return false;
    step->kind = kValueSyncAdd;
    step->index = before.addIndex + 1;
    step->id = before.addId + kNextAddStep;
  } else {
    step->kind = op == kOpName ? kValueSyncName : op == kOpAdd ? kValueSyncAdd : kValueSyncDelete;
    if (head & kIndexFollows) {
      step->index = before.FollowingIndex(step->kind);
    } else {
      uint8_t index = 0;
      if (!bytes.Get(&index, 1)) return false;
      step->index = index;
    }
    const uint8_t idForm = (head >> kIdShift) & 3;
    uint64_t fromLast = 0;
    if (idForm == kIdFromLast) {
      if (!GetVarint(bytes, &fromLast)) return false;
      // Wraps modulo 2^64 just as the writer's subtraction did, so the exact id comes back.
      step->id = before.id + UnZigZag(fromLast);
    } else if (idForm == kIdWhole) {
      if (!bytes.Get(&step->id, sizeof step->id)) return false;
    } else if (idForm != kIdZero) {
      return false;
    }
  }
  if (step->index < 0 || step->index >= kNamedValues) return false;
  if (step->kind == kValueSyncDelete) return true;
  const uint8_t nameForm = (head >> kNameShift) & 3;
  if (nameForm == kNameFromIndex) {
    step->tableIndex = kNameAtIndex;
    return true;
  }
  if (nameForm == kNameFromTable) {
    uint8_t at = 0;
    if (!bytes.Get(&at, 1) || at >= kNamedValues) return false;
    step->tableIndex = at;
    return true;
  }
  step->tableIndex = kNameWritten;
  return nameForm == kNameInStep && GetName(bytes, &step->named);
}

}  // namespace

bool SameSyncedName(const SyncedName& a, const SyncedName& b) {
  return std::memcmp(a.name, b.name, sizeof a.name) == 0 && std::memcmp(&a.entry, &b.entry, sizeof a.entry) == 0;
}

// A reader only: out_ stays unset, so PutAll on it fails.
CarrierBytes::CarrierBytes(const ChangeEvent& event) : base_(reinterpret_cast<const uint8_t*>(&event)) {}

CarrierBytes::CarrierBytes(ChangeEvent& event)
    : base_(reinterpret_cast<const uint8_t*>(&event)), out_(reinterpret_cast<uint8_t*>(&event)) {}

// Takes the next n bytes from where the last read ended; on a short run it fails and consumes
// nothing.
bool CarrierBytes::Get(void* p, size_t n) {
  if (used_ + n > kCarrierCapacity) return false;
  for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(p)[i] = base_[CarrierOffset(used_ + i)];
  used_ += n;
  return true;
}

// Writes from the start of the run and moves the read point to its end; carrier bytes past the
// written ones keep what the event held.
bool CarrierBytes::PutAll(const std::vector<uint8_t>& bytes) {
  if (!out_ || bytes.size() > kCarrierCapacity) return false;
  for (size_t i = 0; i < bytes.size(); ++i) out_[CarrierOffset(i)] = bytes[i];
  used_ = bytes.size();
  return true;
}

void PutTableEntry(int32_t tableIndex, const SyncedName& named, std::vector<uint8_t>& out) {
  out.push_back(static_cast<uint8_t>(tableIndex));
  PutName(named, out);
}

bool GetTableEntry(CarrierBytes& bytes, int32_t* tableIndex, SyncedName* named) {
  uint8_t at = 0;
  if (!bytes.Get(&at, 1) || at >= kNamedValues) return false;
  *tableIndex = at;
  return GetName(bytes, named);
}

// Returns the index of the first step not written, from which the caller starts the next part;
// room bounds the part's bytes, head included.
size_t PutTargetPart(const NodeRef& target, const ObjectKey& key, const std::vector<CarriedStep>& steps,
                     size_t from, size_t room, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  Put(out, &target, sizeof target);
  Put(out, &key, sizeof key);
  const size_t countAt = out.size();
  out.push_back(0);
  // Fresh for each part, so a reader can decode any part without the ones before it.
  StepContext context;
  std::vector<uint8_t> step;
  size_t k = from;
  // At most 255 steps, since the count is one byte.
  for (; k < steps.size() && k - from < 255; ++k) {
    step.clear();
    PutStep(steps[k], context, step);
    // Every part holds a step, so a part always moves on.
    if (k > from && out.size() - start + step.size() > room) break;
    out.insert(out.end(), step.begin(), step.end());
    context.After(steps[k]);
  }
  // The count byte was held at 0 until the number of steps written was known.
  out[countAt] = static_cast<uint8_t>(k - from);
  return k;
}

// Reads a part as PutTargetPart wrote it; a step that fails to decode fails the whole part.
bool GetTargetPart(CarrierBytes& bytes, NodeRef* target, ObjectKey* key, std::vector<CarriedStep>* steps) {
  uint8_t count = 0;
  if (!bytes.Get(target, sizeof *target) || !bytes.Get(key, sizeof *key) || !bytes.Get(&count, 1)) return false;
  steps->clear();
  StepContext context;
  for (uint8_t n = 0; n < count; ++n) {
    CarriedStep step;
    if (!GetStep(bytes, context, &step)) return false;
    steps->push_back(step);
    context.After(step);
  }
  return true;
}

// Keeps a part head and one step of the largest form (index byte, whole id, written-out name with
// whole entry) within kCarrierCapacity less two bytes.
static_assert(kPartHeadSize + 1 + 1 + sizeof(uint64_t) + 1 + 1 + kLongestName + sizeof(OverlayValue) <=
              kCarrierCapacity - 2);
