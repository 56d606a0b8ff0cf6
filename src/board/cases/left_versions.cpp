#include "board/cases/left_versions.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "board/cases/card_saves.h"
#include "board/cases/case_slots.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/merge_in_flight.h"
#include "board/cases/received_content.h"
#include "board/cases/waiting_merges_file.h"
#include "board/cases/workspace_session.h"
#include "board/state/main_thread_tasks.h"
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
  std::vector<LeftVersion> pastCaps;           // to be merged here, in the order they went past
  // Handed over to be merged and neither landed nor kept again, or landed
  // on content not saved since (landedOn): taken out of `cases`, they are
  // still this copy's to merge should it end first.
  std::vector<LeftVersion> merging;
};

namespace {

std::mutex g_leftLock;

// The open workspace's (workspace_session.h), under g_leftLock.
KeptLeftVersions& Kept() { return *TheWorkspaceSession().left; }

// Whether the content here, at `current`, holds the version.
bool HeldHere(const LeftVersion& v, uint64_t current) {
  return v.stamp == current || ContentHeldBy(v.key, v.stamp, current, ContentAncestryFrom(v.key, current));
}

// Versions handed over to be merged together (a peer left, or room was
// made for a case), and what runs once each has been merged or let go.
struct Batch {
  size_t left = 0;
  bool refused = false;
  std::function<void()> noneRefused;
};

struct DueMerge {
  LeftVersion version;
  std::shared_ptr<Batch> batch;
};

// The versions due, merged one at a time in the order they came, each
// saved before the next: the next one's base is then found through the
// merge before it. The head's merge runs on a worker and lands on a later
// frame. Main thread.
struct LeftMerges {
  std::deque<DueMerge> due;
  MergeLanding landing;  // the head's
};
LeftMerges& Merges() {
  static auto* merges = new LeftMerges;  // a worker's task may be posted while the process ends
  return *merges;
}

// Whether another kept version of the case holds `v`: merging that one
// brings in all of `v` its copy did not erase since.
bool HeldByAnother(const std::vector<LeftVersion>& versions, const LeftVersion& v) {
  return std::any_of(versions.begin(), versions.end(), [&](const LeftVersion& w) {
    return w.stamp != v.stamp && ContentHeldBy(v.key, v.stamp, w.stamp, w.ancestry);
  });
}

// Keeps the version. Past kLeftPerCase versions of its case, or kLeftCases
// cases, none is let go: its copy may leave before it merges it, and no
// other copy may hold its text. The oldest version of the case, or the
// versions of the case kept longest, are merged here instead, in turn
// (LeftMergesUnderWay), as a copy that left would have them merged. A case
// that waits for room cannot take a merge: its versions stay kept past the
// caps, as many as the cases waiting. `capped` false: a version whose merge
// was just refused, kept whatever the caps.
void KeepVersion(LeftVersion version, uint64_t heldAt, bool capped) {
  if (version.stamp == 0 || HeldHere(version, heldAt)) return;
  std::lock_guard guard(g_leftLock);
  KeptLeftVersions& kept = Kept();
  auto it = std::find_if(kept.cases.begin(), kept.cases.end(), [&](const std::vector<LeftVersion>& c) {
    return SameObjectKey(c.front().key, version.key);
  });
  std::vector<LeftVersion> versions;
  if (it != kept.cases.end()) {
    versions = std::move(*it);
    kept.cases.erase(it);
  }
  std::erase_if(versions, [&](const LeftVersion& v) { return v.stamp == version.stamp || HeldHere(v, heldAt); });
  versions.push_back(std::move(version));
  // One that another holds goes in with that one (checked against those
  // still kept, so of two that hold each other one stays).
  for (size_t i = 0; i < versions.size();) {
    if (HeldByAnother(versions, versions[i])) versions.erase(versions.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
  if (capped && versions.size() > kLeftPerCase && !WaitsForRoomToMerge(versions.front().key)) {
    kept.pastCaps.push_back(std::move(versions.front()));
    versions.erase(versions.begin());
  }
  kept.cases.push_back(std::move(versions));
  if (!capped || kept.cases.size() <= kLeftCases) return;
  auto longest = std::find_if(kept.cases.begin(), kept.cases.end() - 1, [](const std::vector<LeftVersion>& c) {
    return !WaitsForRoomToMerge(c.front().key);
  });
  if (longest == kept.cases.end() - 1) return;
  for (LeftVersion& v : *longest) kept.pastCaps.push_back(std::move(v));
  kept.cases.erase(longest);
}

void StepLeftMerges();

bool SameVersion(const LeftVersion& a, const LeftVersion& b) {
  return a.stamp == b.stamp && SameObjectKey(a.key, b.key);
}

// Its merge is let go of, or it is kept again, or its case is gone. One
// whose merge landed stays until its case is saved since
// (LetGoOfLandingsSaved): a save kept for a later pass may come after the
// next file.
void DoneMerging(const LeftVersion& version) {
  std::lock_guard guard(g_leftLock);
  std::erase_if(Kept().merging, [&](const LeftVersion& v) { return v.landedOn == 0 && SameVersion(v, version); });
}

// Run by the worker once the head's merge is done: the frame after lands it.
void LookAgain() { PostMainThreadTask(StepLeftMerges); }

void Settle(const DueMerge& done, bool refused) {
  Batch& batch = *done.batch;
  batch.refused = batch.refused || refused;
  if (--batch.left == 0 && !batch.refused && batch.noneRefused) batch.noneRefused();
}

// Lands what is done at the head and starts the next. One whose merge
// finds no room for the text past a card's size is kept again.
void StepLeftMerges() {
  LeftMerges& m = Merges();
  while (!m.due.empty()) {
    DueMerge& head = m.due.front();
    NodeRef at = head.version.ref;
    ContentLanding landed = ContentLanding::kGone;
    {
      CriticalSectionGuard lock(g_caseStoreLock);
      if (!FindCaseOnAnyBoard(head.version.key, at)) {
        m.landing.LetGo();
      } else if (m.landing.State() != LandingState::kIdle) {
        landed = OfferLeftVersion(at, head.version, m.landing, LookAgain);
      } else if (HeldHere(head.version, GetCaseRecord(at)->contentStamp)) {
        landed = ContentLanding::kLanded;  // the content here holds it already
      } else if (WaitsForContinuation(head.version.key)) {
        // Text moved out of it stands in a card this board has no room for yet.
        landed = ContentLanding::kKeptBack;
      } else {
        landed = OfferLeftVersion(at, head.version, m.landing, LookAgain);
      }
      if (landed == ContentLanding::kMerging) return;
      if (landed == ContentLanding::kKeptBack) {
        head.version.ref = at;
        KeepVersion(head.version, GetCaseRecord(at)->contentStamp, false);
      }
      DoneMerging(head.version);
    }
    DueMerge done = std::move(head);
    m.due.pop_front();
    Settle(done, landed == ContentLanding::kKeptBack);
  }
}

// Versions taken out of what is kept to be merged stay listed as merging,
// in the same hold of the lock: a file written meanwhile holds them.
void HandOverWithLockHeld(const std::vector<LeftVersion>& versions) {
  Kept().merging.insert(Kept().merging.end(), versions.begin(), versions.end());
}

void MergeInTurn(std::vector<LeftVersion> versions, std::function<void()> noneRefused) {
  if (versions.empty()) {
    if (noneRefused) noneRefused();
    return;
  }
  auto batch = std::make_shared<Batch>(Batch{versions.size(), false, std::move(noneRefused)});
  LeftMerges& m = Merges();
  for (LeftVersion& v : versions) m.due.push_back(DueMerge{std::move(v), batch});
  StepLeftMerges();
}

}  // namespace

std::vector<KeptSlot> SlotsInUse(const CaseRecord& record) {
  std::vector<KeptSlot> slots;
  for (int32_t i = 0; i < kContentSlots; ++i)
    if (record.contents[i].type != kContentFree) slots.push_back(KeptSlot{i, record.contents[i]});
  return slots;
}

void KeepLeftVersion(LeftVersion version, uint64_t heldAt) { KeepVersion(std::move(version), heldAt, true); }

void NoteContentTakenFrom(const ObjectKey& key, uint64_t stamp, uint32_t from) {
  std::lock_guard guard(g_leftLock);
  auto& taken = Kept().taken;
  std::erase_if(taken, [&](const Taken& t) { return SameObjectKey(t.key, key); });
  if (taken.size() >= kLeftCases) taken.pop_front();
  taken.push_back(Taken{key, stamp, from});
}

uint32_t ContentTakenFrom(const ObjectKey& key, uint64_t stamp) {
  std::lock_guard guard(g_leftLock);
  for (const Taken& t : Kept().taken)
    if (t.stamp == stamp && SameObjectKey(t.key, key)) return t.from;
  return 0;
}

void MergeVersionsLeftBy(uint32_t from) {
  std::vector<LeftVersion> due;
  {
    std::lock_guard guard(g_leftLock);
    for (auto& versions : Kept().cases) {
      for (LeftVersion& v : versions)
        if (v.from == from || v.from == 0) due.push_back(std::move(v));
      std::erase_if(versions, [&](const LeftVersion& v) { return v.from == from || v.from == 0; });
    }
    std::erase_if(Kept().cases, [](const std::vector<LeftVersion>& versions) { return versions.empty(); });
    HandOverWithLockHeld(due);
  }
  MergeInTurn(std::move(due), nullptr);
}

void MergeVersionsKeptFor(const ObjectKey& key, const NodeRef& ref, std::function<void()> noneRefused) {
  std::vector<LeftVersion> due;
  {
    CriticalSectionGuard lock(g_caseStoreLock);
    NodeRef at = ref;
    if (!FindCaseOnAnyBoard(key, at)) {
      if (noneRefused) noneRefused();
      return;
    }
    // Those merging now are asked for again once they have landed.
    const auto& merging = Merges().due;
    if (std::any_of(merging.begin(), merging.end(),
                    [&](const DueMerge& d) { return SameObjectKey(d.version.key, key); }))
      return;
    std::lock_guard guard(g_leftLock);
    auto it = std::find_if(Kept().cases.begin(), Kept().cases.end(),
                           [&](const std::vector<LeftVersion>& c) { return SameObjectKey(c.front().key, key); });
    if (it == Kept().cases.end()) {
      if (noneRefused) noneRefused();
      return;
    }
    due = std::move(*it);
    Kept().cases.erase(it);
    HandOverWithLockHeld(due);
  }
  MergeInTurn(std::move(due), std::move(noneRefused));
}

bool LeftMergesUnderWay() {
  // Those past the caps join the queue between received versions, never
  // under one's merge: that one was decided against the content as it was.
  if (!ReceivedMergeUnderWay()) {
    std::vector<LeftVersion> pastCaps;
    {
      std::lock_guard guard(g_leftLock);
      pastCaps = std::move(Kept().pastCaps);
      Kept().pastCaps.clear();
      HandOverWithLockHeld(pastCaps);
    }
    if (!pastCaps.empty()) MergeInTurn(std::move(pastCaps), nullptr);
  }
  StepLeftMerges();
  return !Merges().due.empty();
}

void FinishLeftMerges() {
  while (LeftMergesUnderWay()) FinishMerges();
}

void ForgetLeftMerges() {
  LeftMerges& m = Merges();
  m.landing.LetGo();
  m.due.clear();
  std::lock_guard guard(g_leftLock);
  Kept().merging.clear();
}

void KeepLeftMergesNotLanded() {
  LeftMerges& m = Merges();
  std::vector<LeftVersion> notLanded;
  for (DueMerge& d : m.due) notLanded.push_back(std::move(d.version));
  m.landing.LetGo();
  m.due.clear();
  for (LeftVersion& v : notLanded) {
    const LeftVersion taken = v;
    KeepVersion(std::move(v), 0, false);
    DoneMerging(taken);
  }
}

size_t LeftVersionCount() {
  std::lock_guard guard(g_leftLock);
  size_t count = 0;
  for (const auto& versions : Kept().cases) count += versions.size();
  return count;
}

void ForgetLeftVersions() {
  ForgetLeftMerges();
  {
    std::lock_guard guard(g_leftLock);
    Kept() = KeptLeftVersions{};
  }
  PutCasesWaitingForRoom(nullptr);
}

std::shared_ptr<KeptLeftVersions> NewKeptLeftVersions() { return std::make_shared<KeptLeftVersions>(); }

std::shared_ptr<KeptLeftVersions> TakeLeftVersions() {
  auto kept = NewKeptLeftVersions();
  std::lock_guard guard(g_leftLock);
  std::swap(*kept, Kept());
  return kept;
}

void PutLeftVersions(std::shared_ptr<KeptLeftVersions> kept) {
  std::lock_guard guard(g_leftLock);
  Kept() = kept ? std::move(*kept) : KeptLeftVersions{};
}

std::vector<LeftVersion> CopyLeftVersionsOf(const ObjectKey& key) {
  std::lock_guard guard(g_leftLock);
  for (const auto& versions : Kept().cases)
    if (SameObjectKey(versions.front().key, key)) return versions;
  return {};
}

std::vector<LeftVersion> CopyVersionsToMergeOf(const ObjectKey& key) {
  std::lock_guard guard(g_leftLock);
  std::vector<LeftVersion> versions;
  for (const auto& kept : Kept().cases)
    if (SameObjectKey(kept.front().key, key)) versions = kept;
  for (const LeftVersion& v : Kept().merging) {
    // One kept again while its merge was let go of is listed once.
    if (!SameObjectKey(v.key, key) ||
        std::any_of(versions.begin(), versions.end(), [&](const LeftVersion& w) { return SameVersion(v, w); }))
      continue;
    versions.push_back(v);
  }
  return versions;
}

void LetGoOfLandingsSaved() {
  CriticalSectionGuard store(g_caseStoreLock);
  // A save stamps the content and queues its files under the store's lock:
  // a stamp past the landing's is a save queued before any file after this.
  // Its stamp is set before the disk takes it, so the save must also be
  // heard of as landed: one the disk refused leaves the content on the
  // disk without the version, which the file must then still hold.
  std::vector<LeftVersion> landed;
  {
    std::lock_guard guard(g_leftLock);
    for (const LeftVersion& v : Kept().merging)
      if (v.landedOn != 0) landed.push_back(v);
  }
  std::erase_if(landed, [](const LeftVersion& v) {
    NodeRef at = v.ref;
    if (!FindCaseOnAnyBoard(v.key, at)) return false;  // gone: nothing to hold it in
    return GetCaseRecord(at)->contentStamp <= v.landedOn || !CaseSavedWithLockHeld(at);
  });
  std::lock_guard guard(g_leftLock);
  std::erase_if(Kept().merging, [&](const LeftVersion& v) {
    return v.landedOn != 0 &&
           std::any_of(landed.begin(), landed.end(), [&](const LeftVersion& w) { return SameVersion(v, w); });
  });
}

std::vector<std::pair<ObjectKey, NodeRef>> CasesMerging() {
  std::lock_guard guard(g_leftLock);
  std::vector<std::pair<ObjectKey, NodeRef>> cases;
  for (const LeftVersion& v : Kept().merging)
    if (v.landedOn != 0 &&
        std::none_of(cases.begin(), cases.end(), [&](const auto& c) { return SameObjectKey(c.first, v.key); }))
      cases.emplace_back(v.key, v.ref);
  return cases;
}

void NoteLeftMergeLanding(const LeftVersion& version, uint64_t at) {
  // Only a waiting case's versions are in the file (a copy that left
  // merges at once, and its versions are memory only).
  if (!WaitsForRoomToMerge(version.key)) return;
  {
    std::lock_guard guard(g_leftLock);
    for (LeftVersion& v : Kept().merging)
      if (SameVersion(v, version)) v.landedOn = at;
  }
  QueueWaitingMergesFile();
}
