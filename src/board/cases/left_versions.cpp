#include "board/cases/left_versions.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "board/cases/case_slots.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/received_content.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/object_key.h"

struct Taken {
  ObjectKey key;
  uint64_t stamp;
  uint32_t from;
};

struct KeptLeftVersions {
  std::deque<std::vector<LeftVersion>> cases;  // one case's versions each, the latest kept at the back
  std::deque<Taken> taken;                     // the latest used at the back
};

namespace {

std::mutex g_leftLock;
KeptLeftVersions g_kept;  // (g_leftLock)

// Whether the content here, at `current`, holds the version.
bool HeldHere(const LeftVersion& v, uint64_t current) {
  return v.stamp == current || ContentHeldBy(v.key, v.stamp, current, ContentAncestryFrom(v.key, current));
}

// Merges each version into the content of its case, one at a time, each
// saved before the next: the next one's base is then found through the
// merge before it. One whose merge finds no room for the text past a
// card's size is kept again; false when any was.
bool MergeKeptVersions(std::vector<LeftVersion> due) {
  CriticalSectionGuard lock(g_caseStoreLock);
  bool merged = true;
  for (LeftVersion& v : due) {
    NodeRef at = v.ref;
    if (!FindCaseOnAnyBoard(v.key, at)) continue;
    if (HeldHere(v, GetCaseRecord(at)->contentStamp)) continue;
    // Text moved out of it stands in a card this board has no room for yet.
    if (!WaitsForContinuation(v.key) && MergeLeftVersion(at, v)) continue;
    merged = false;
    v.ref = at;
    KeepLeftVersion(std::move(v), GetCaseRecord(at)->contentStamp);
  }
  return merged;
}

}  // namespace

std::vector<KeptSlot> SlotsInUse(const CaseRecord& record) {
  std::vector<KeptSlot> slots;
  for (int32_t i = 0; i < kContentSlots; ++i)
    if (record.contents[i].type != kContentFree) slots.push_back(KeptSlot{i, record.contents[i]});
  return slots;
}

void KeepLeftVersion(LeftVersion version, uint64_t heldAt) {
  if (version.stamp == 0 || HeldHere(version, heldAt)) return;
  std::lock_guard guard(g_leftLock);
  auto it = std::find_if(g_kept.cases.begin(), g_kept.cases.end(), [&](const std::vector<LeftVersion>& c) {
    return SameObjectKey(c.front().key, version.key);
  });
  std::vector<LeftVersion> versions;
  if (it != g_kept.cases.end()) {
    versions = std::move(*it);
    g_kept.cases.erase(it);
  } else if (g_kept.cases.size() >= kLeftCases) {
    g_kept.cases.pop_front();
  }
  std::erase_if(versions, [&](const LeftVersion& v) { return v.stamp == version.stamp || HeldHere(v, heldAt); });
  if (versions.size() >= kLeftPerCase) versions.erase(versions.begin());
  versions.push_back(std::move(version));
  g_kept.cases.push_back(std::move(versions));
}

void NoteContentTakenFrom(const ObjectKey& key, uint64_t stamp, uint32_t from) {
  std::lock_guard guard(g_leftLock);
  auto& taken = g_kept.taken;
  std::erase_if(taken, [&](const Taken& t) { return SameObjectKey(t.key, key); });
  if (taken.size() >= kLeftCases) taken.pop_front();
  taken.push_back(Taken{key, stamp, from});
}

uint32_t ContentTakenFrom(const ObjectKey& key, uint64_t stamp) {
  std::lock_guard guard(g_leftLock);
  for (const Taken& t : g_kept.taken)
    if (t.stamp == stamp && SameObjectKey(t.key, key)) return t.from;
  return 0;
}

void MergeVersionsLeftBy(uint32_t from) {
  std::vector<LeftVersion> due;
  {
    std::lock_guard guard(g_leftLock);
    for (auto& versions : g_kept.cases) {
      for (LeftVersion& v : versions)
        if (v.from == from || v.from == 0) due.push_back(std::move(v));
      std::erase_if(versions, [&](const LeftVersion& v) { return v.from == from || v.from == 0; });
    }
    std::erase_if(g_kept.cases, [](const std::vector<LeftVersion>& versions) { return versions.empty(); });
  }
  MergeKeptVersions(std::move(due));
}

bool MergeVersionsKeptFor(const ObjectKey& key, const NodeRef& ref) {
  std::vector<LeftVersion> due;
  {
    CriticalSectionGuard lock(g_caseStoreLock);
    NodeRef at = ref;
    if (!FindCaseOnAnyBoard(key, at)) return true;
    std::lock_guard guard(g_leftLock);
    auto it = std::find_if(g_kept.cases.begin(), g_kept.cases.end(),
                           [&](const std::vector<LeftVersion>& c) { return SameObjectKey(c.front().key, key); });
    if (it == g_kept.cases.end()) return true;
    due = std::move(*it);
    g_kept.cases.erase(it);
  }
  return MergeKeptVersions(std::move(due));
}

size_t LeftVersionCount() {
  std::lock_guard guard(g_leftLock);
  size_t count = 0;
  for (const auto& versions : g_kept.cases) count += versions.size();
  return count;
}

void ForgetLeftVersions() {
  {
    std::lock_guard guard(g_leftLock);
    g_kept = KeptLeftVersions{};
  }
  PutCasesWaitingForRoom(nullptr);
}

std::shared_ptr<KeptLeftVersions> TakeLeftVersions() {
  std::lock_guard guard(g_leftLock);
  auto kept = std::make_shared<KeptLeftVersions>(std::move(g_kept));
  g_kept = KeptLeftVersions{};
  return kept;
}

void PutLeftVersions(std::shared_ptr<KeptLeftVersions> kept) {
  std::lock_guard guard(g_leftLock);
  g_kept = kept ? std::move(*kept) : KeptLeftVersions{};
}
