#include "board/cases/content_order.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>

#include "board/cases/stamp_bound.h"
#include "collab/change_event.h"
#include "platform/coding.h"

namespace {

// Sign of a byte-wise comparison; a missing `b` reads as zeros.
int CompareBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  if (b) return std::memcmp(a, b, n);
  return std::any_of(a, a + n, [](uint8_t c) { return c != 0; }) ? 1 : 0;
}

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

// The parts of the record that a version of the content carries: all but
// the fields that changes of their own travel for (status, form, picture
// choice and zoom, named values with their ids, automatic status,
// attributes, markers with their ids, title, links) with their stamps,
// which every copy applies as they come, and the body link.
// Were a version to carry them too, a change of one of them made on one
// copy would be undone there by a version that crossed it on the way, and
// kept on the others.
struct RecordSpan {
  size_t at;
  size_t end;
};
constexpr size_t kRecordEnd = offsetof(CaseRecord, bodyLinkWord);
constexpr RecordSpan kChangedOnTheirOwn[] = {
    {offsetof(CaseRecord, status), offsetof(CaseRecord, page)},
    {offsetof(CaseRecord, form), offsetof(CaseRecord, x)},
    {offsetof(CaseRecord, pictureSlot), offsetof(CaseRecord, unused113)},
    {offsetof(CaseRecord, pictureZoom), offsetof(CaseRecord, unused123)},
    {offsetof(CaseRecord, overlayValues), offsetof(CaseRecord, unused1352)},
    {offsetof(CaseRecord, autoStatusTarget), offsetof(CaseRecord, nodeHeaderA)},
    {offsetof(CaseRecord, markerCount), offsetof(CaseRecord, unused2642)},
    {offsetof(CaseRecord, title), offsetof(CaseRecord, contents)},
    {offsetof(CaseRecord, fieldStamps), offsetof(CaseRecord, unused55896)},  // and the marker ids
    {offsetof(CaseRecord, linkCount), offsetof(CaseRecord, unused63284)},
};

// Calls `part(at, end)` for each run of bytes a version carries, in order,
// leaving out [skipAt, skipEnd) as well (a run between two of the fields
// above; an empty one leaves nothing more out).
template <typename Part>
void ForEachContentPart(size_t skipAt, size_t skipEnd, Part part) {
  size_t at = 0;
  const auto upTo = [&](size_t end) {
    if (at < end) part(at, end);
  };
  for (const RecordSpan& own : kChangedOnTheirOwn) {
    if (skipAt >= at && skipEnd <= own.at) {
      upTo(skipAt);
      at = skipEnd;
    }
    upTo(own.at);
    at = own.end;
  }
  upTo(kRecordEnd);
}

constexpr bool SpansInOrder() {
  size_t end = 0;
  for (const RecordSpan& own : kChangedOnTheirOwn) {
    if (own.at < end || own.end <= own.at) return false;
    end = own.end;
  }
  return end <= kRecordEnd;
}
static_assert(SpansInOrder());

constexpr size_t kSaveTimeAt = offsetof(CaseRecord, modifiedStamp);
constexpr size_t kSaveTimeEnd = kSaveTimeAt + sizeof(ObjectKey);

// ForEachContentPart leaves out a run only when it lies whole between two
// of the fields above, as the save time does.
constexpr bool LiesBetweenSpans(size_t at, size_t end) {
  size_t free = 0;
  for (const RecordSpan& own : kChangedOnTheirOwn) {
    if (at >= free && end <= own.at) return true;
    free = own.end;
  }
  return at >= free && end <= kRecordEnd;
}
static_assert(LiesBetweenSpans(kSaveTimeAt, kSaveTimeEnd));

// The carried bytes in order, leaving out the save time, which each copy
// writes for itself (the content stamp is equal here).
int CompareRecords(const CaseRecord& a, const CaseRecord& b) {
  int c = 0;
  ForEachContentPart(kSaveTimeAt, kSaveTimeEnd, [&](size_t at, size_t end) {
    if (c == 0) c = CompareBytes(Bytes(&a) + at, Bytes(&b) + at, end - at);
  });
  return c;
}

constexpr uint64_t kContentStampSpread = uint64_t{1} << 16;

// Random milliseconds for a content stamp. Drawn from the system's entropy
// once per program: the programs' own generator starts from the tick
// count, alike in programs started together.
std::mutex g_spreadLock;
std::mt19937_64 g_spreadGenerator{std::random_device{}()};  // (g_spreadLock)

uint64_t StampSpread() {
  std::lock_guard guard(g_spreadLock);
  return g_spreadGenerator() % kContentStampSpread;
}

uint64_t NextContentStamp(uint64_t stored, uint64_t now) {
  // A stamp at the very end (only a peer's made-up one) stays there rather
  // than wrap round to order first.
  if (stored == std::numeric_limits<uint64_t>::max()) return stored;
  return std::max(now, stored + 1);
}

}  // namespace

void StampCaseContent(CaseRecord& record) {
  // Random milliseconds on top make two copies' versions of one moment two
  // versions, each known by its own stamp (a merge finds its base by it);
  // a version made after one was taken still orders after it.
  const uint64_t stamp = NextContentStamp(HeldStamp(record.contentStamp), StampClockNow());
  const uint64_t spread = StampSpread();
  record.contentStamp = stamp > std::numeric_limits<uint64_t>::max() - spread ? stamp : stamp + spread;
}

void SeedContentStampSpread(uint64_t seed) {
  std::lock_guard guard(g_spreadLock);
  g_spreadGenerator.seed(seed);
}

void NoteSeenContentStamp(CaseRecord& record, uint64_t seen) {
  if (StampBeyondBound(seen)) return;
  record.contentStamp = std::max<uint64_t>(record.contentStamp, seen);
}

bool ContentOrdersAfter(const CaseRecord& received, const CaseBody& receivedBody, const CaseRecord& local,
                        const CaseBody* localBody) {
  const uint64_t theirs = received.contentStamp, ours = HeldStamp(local.contentStamp);
  if (!ReceivedStampTaken(theirs, "a case's content")) return false;
  if (theirs != ours) return theirs > ours;
  const uint8_t* here = localBody ? Bytes(localBody->text) : nullptr;
  if (int c = CompareBytes(Bytes(receivedBody.text), here, kCaseBodySize)) return c > 0;
  return CompareRecords(received, local) > 0;
}

void TakeReceivedContent(CaseRecord& local, const CaseRecord& received) {
  ForEachContentPart(0, 0, [&](size_t at, size_t end) {
    std::memcpy(reinterpret_cast<uint8_t*>(&local) + at, Bytes(&received) + at, end - at);
  });
}

uint64_t NextCaseStamp(uint64_t stored) { return NextContentStamp(stored, StampClockNow()); }

uint64_t StampCaseField(CaseRecord& record, CaseStampedField field) {
  uint64_t& stamp = record.fieldStamps[field];
  stamp = NextBoundedStamp(stamp);
  return stamp;
}

uint64_t StampLinkFlags(LinkAttributes& entry) {
  auto* bytes = reinterpret_cast<uint8_t*>(&entry);
  const uint64_t stamp = NextBoundedStamp(coding::GetU64(bytes + kLinkFlagStampAt));
  coding::PutU64(bytes + kLinkFlagStampAt, stamp);
  return stamp;
}

bool FieldChangeOrdersAfter(uint64_t received, int valueOrder, uint64_t local) {
  if (received == 0) return true;
  if (!ReceivedStampTaken(received, "a case's field")) return false;
  local = HeldStamp(local);
  if (received != local) return received > local;
  return valueOrder > 0;
}

void SetContentEventVersion(ChangeEvent& event, uint64_t parent, bool recordOnly) {
  coding::PutU64(event.move + kContentParentAt, parent);
  coding::PutU32(event.move + kContentRecordOnlyAt, recordOnly ? 1 : 0);
  const ContentAncestry ancestry = recordOnly ? ContentAncestry{} : ContentAncestryFrom(event.key, parent);
  coding::PutU32(event.move + kContentAncestryCountAt, ancestry.count);
  for (size_t i = 0; i < kContentAncestry; ++i) coding::PutU64(event.link + 8 * i, ancestry.stamps[i]);
}

ContentAncestry ContentEventAncestry(const ChangeEvent& event) {
  ContentAncestry ancestry;
  ancestry.count = std::min<uint32_t>(coding::GetU32(event.move + kContentAncestryCountAt), kContentAncestry);
  for (size_t i = 0; i < ancestry.count; ++i) ancestry.stamps[i] = coding::GetU64(event.link + 8 * i);
  if (ancestry.count == 0) {
    ancestry.count = 1;
    ancestry.stamps[0] = ContentEventParent(event);
  }
  return ancestry;
}

static_assert(kContentAncestryCountAt + sizeof(uint32_t) <= kChangeOrderedMarkAt);
static_assert(8 * kContentAncestry <= kChangeLinkSize);

uint64_t ContentEventParent(const ChangeEvent& event) { return coding::GetU64(event.move + kContentParentAt); }

bool ContentEventRecordOnly(const ChangeEvent& event) {
  return coding::GetU32(event.move + kContentRecordOnlyAt) == 1;
}

static_assert(kContentRecordOnlyAt + sizeof(uint32_t) <= kContentAncestryCountAt);
static_assert(offsetof(CaseRecord, caretOffset) == kEditorStateAt);
static_assert(offsetof(CaseRecord, thumbDragStart) + sizeof(int32_t) == kEditorStateEnd);

void TakeReceivedBodyParts(CaseRecord& local, const CaseRecord& received) {
  std::memcpy(local.contents, received.contents, sizeof local.contents);
  local.contentStamp = received.contentStamp;
}

void TakeUnstampedContent(CaseRecord& local, const CaseRecord& received) {
  const uint64_t stamp = local.contentStamp;
  uint8_t editor[kEditorStateEnd - kEditorStateAt];
  std::memcpy(editor, Bytes(&local) + kEditorStateAt, sizeof editor);
  TakeReceivedContent(local, received);
  std::memcpy(reinterpret_cast<uint8_t*>(&local) + kEditorStateAt, editor, sizeof editor);
  local.contentStamp = stamp;
}

void TakeReceivedView(CaseRecord& local, const CaseRecord& received) {
  static CaseContentSlot contents[kContentSlots];  // under g_caseStoreLock
  std::memcpy(contents, local.contents, sizeof contents);
  const uint8_t page = local.page;
  TakeUnstampedContent(local, received);
  local.page = page;
  std::memcpy(local.contents, contents, sizeof contents);
  for (int i = 0; i < kContentSlots; ++i) {
    CaseContentSlot& here = local.contents[i];
    const CaseContentSlot& there = received.contents[i];
    if (here.type == kContentWebLinkPending && there.type == kContentWebLink &&
        std::memcmp(here.target, there.target, sizeof here.target) == 0)
      here = there;
  }
}
