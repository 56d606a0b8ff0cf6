#include "board/cases/content_order.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "platform/clock.h"

namespace {

// Sign of a byte-wise comparison; a missing `b` reads as zeros.
int CompareBytes(const uint8_t* a, const uint8_t* b, size_t n) {
  if (b) return std::memcmp(a, b, n);
  return std::any_of(a, a + n, [](uint8_t c) { return c != 0; }) ? 1 : 0;
}

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }

// The record's bytes in order, leaving out the save time and the body link,
// which each copy writes for itself (the content stamp is equal here).
int CompareRecords(const CaseRecord& a, const CaseRecord& b) {
  constexpr size_t kStampAt = offsetof(CaseRecord, modifiedStamp);
  constexpr size_t kAfterStamp = kStampAt + sizeof(ObjectKey);
  constexpr size_t kLinkAt = offsetof(CaseRecord, bodyLinkWord);
  if (int c = CompareBytes(Bytes(&a), Bytes(&b), kStampAt)) return c;
  return CompareBytes(Bytes(&a) + kAfterStamp, Bytes(&b) + kAfterStamp, kLinkAt - kAfterStamp);
}

// The wall clock (through the clock seam) in the stamp's milliseconds; it
// moves by whole seconds, and saves within one second are ordered by the
// step of one after the stored stamp.
uint64_t NowMs() { return static_cast<uint64_t>(std::max<time_t>(WallClockNow(), 0)) * 1000; }

uint64_t NextContentStamp(uint64_t stored, uint64_t now) {
  // A stamp at the very end (only a peer's made-up one) stays there rather
  // than wrap round to order first.
  if (stored == std::numeric_limits<uint64_t>::max()) return stored;
  return std::max(now, stored + 1);
}

}  // namespace

void StampCaseContent(CaseRecord& record) { record.contentStamp = NextContentStamp(record.contentStamp, NowMs()); }

void NoteSeenContentStamp(CaseRecord& record, uint64_t seen) {
  record.contentStamp = std::max<uint64_t>(record.contentStamp, seen);
}

bool ContentOrdersAfter(const CaseRecord& received, const CaseBody& receivedBody, const CaseRecord& local,
                        const CaseBody* localBody) {
  const uint64_t theirs = received.contentStamp, ours = local.contentStamp;
  if (theirs != ours) return theirs > ours;
  const uint8_t* here = localBody ? Bytes(localBody->text) : nullptr;
  if (int c = CompareBytes(Bytes(receivedBody.text), here, kCaseBodySize)) return c > 0;
  return CompareRecords(received, local) > 0;
}
