#include "board/cases/content_versions.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "board/body/body_diff.h"
#include "board/body/body_merge.h"
#include "board/body/body_unit_cuts.h"
#include "board/body/body_units.h"
#include "board/cases/workspace_session.h"
#include "storage/case_store.h"
#include "storage/object_key.h"

namespace {

// Enough for the versions two or three typists cross for a while: the base
// of a merge can be a version many saves old (a copy whose versions reach
// the others late), and one let go leaves only an older base, under which
// text both copies hold counts as typed twice. At most the bytes of 24 full
// bodies a case, whatever their number.
constexpr size_t kVersionsPerCase = kContentVersionsPerCase;
constexpr size_t kVersionBytesPerCase = 24 * (kCaseBodySize + 16 * sizeof(uint64_t));
constexpr size_t kCasesNoted = 64;

// Stamps, the greatest first, each once.
using Stamps = std::vector<uint64_t>;

// The ancestors kept here with a version: more than travel, so that a copy
// that made many versions of its own still knows the last one it shared.
constexpr size_t kAncestryKept = kContentAncestorsKept;

struct Version {
  uint64_t stamp;
  bool had;
  bool own;
  // Shared, never changed once noted: a copy of a case's versions (a
  // base search's, the file of waiting merges') takes pointers under the
  // lock, not bodies.
  std::shared_ptr<const std::string> body;
  Stamps ancestors;  // at most kAncestryKept
};

std::shared_ptr<const std::string> Shared(std::string body) {
  return std::make_shared<const std::string>(std::move(body));
}

struct CaseVersions {
  ObjectKey key;
  std::deque<Version> versions;
  // The content here at stamp mergedAt holds these too (NoteContentMerged).
  uint64_t mergedAt = 0;
  Stamps merged;
};

}  // namespace

struct NotedContentVersions {
  std::deque<CaseVersions> cases;  // the case used last at the back
};

namespace {

std::mutex g_versionsLock;

// The open workspace's (workspace_session.h), under g_versionsLock.
std::deque<CaseVersions>& Cases() { return TheWorkspaceSession().versions->cases; }

CaseVersions& CaseOf(const ObjectKey& key) {
  std::deque<CaseVersions>& cases = Cases();
  auto it = std::find_if(cases.begin(), cases.end(),
                         [&](const CaseVersions& c) { return SameObjectKey(c.key, key); });
  if (it != cases.end()) {
    if (it + 1 != cases.end()) {
      CaseVersions moved = std::move(*it);
      cases.erase(it);
      cases.push_back(std::move(moved));
    }
    return cases.back();
  }
  if (cases.size() >= kCasesNoted) cases.pop_front();
  cases.push_back(CaseVersions{key, {}, 0, {}});
  return cases.back();
}

Version* Find(CaseVersions& c, uint64_t stamp) {
  for (Version& v : c.versions)
    if (v.stamp == stamp) return &v;
  return nullptr;
}
const Version* Find(const CaseVersions& c, uint64_t stamp) { return Find(const_cast<CaseVersions&>(c), stamp); }

void Add(Stamps& into, const Stamps& more, size_t limit = kAncestryKept) {
  into.insert(into.end(), more.begin(), more.end());
  std::sort(into.begin(), into.end(), std::greater<>());
  into.erase(std::unique(into.begin(), into.end()), into.end());
  if (into.size() > limit) into.resize(limit);
}

Stamps FromAncestry(const ContentAncestry& ancestry) {
  Stamps stamps(ancestry.stamps, ancestry.stamps + std::min<size_t>(ancestry.count, kContentAncestry));
  Add(stamps, {}, kContentAncestry);
  return stamps;
}

// The version and every ancestor of it noted here, the content here at
// that stamp included when `here` is set (what was merged into it).
Stamps Lineage(const CaseVersions& c, uint64_t stamp, bool here) {
  Stamps lineage{stamp};
  if (const Version* v = Find(c, stamp)) Add(lineage, v->ancestors, 2 * kAncestryKept);
  if (here && c.mergedAt == stamp) Add(lineage, c.merged, 2 * kAncestryKept);
  return lineage;
}

// The versions noted here, by stamp.
using ByStamp = std::unordered_map<uint64_t, const Version*>;
using Held = std::unordered_set<uint64_t>;

ByStamp Noted(const CaseVersions& c) {
  ByStamp noted;
  for (const Version& v : c.versions) noted.emplace(v.stamp, &v);
  return noted;
}

// Adds `from` and every ancestor of it to `held`: those listed with it, and
// with each ancestor noted here in turn. A version's list keeps only its
// latest ancestors (and one that travelled, only 16); an old one that fell
// off is still found through the versions between, so that the last
// version two lines share is found however many each made since. `held`
// holds every ancestor of what it holds already, which is not walked again.
void AddWithAncestors(const ByStamp& noted, Held& held, uint64_t from) {
  if (!held.insert(from).second) return;
  Stamps waiting{from};
  while (!waiting.empty()) {
    const auto it = noted.find(waiting.back());
    waiting.pop_back();
    if (it == noted.end()) continue;
    for (uint64_t s : it->second->ancestors)
      if (held.insert(s).second) waiting.push_back(s);
  }
}

Held Closure(const ByStamp& noted, const Stamps& from) {
  Held held;
  for (uint64_t s : from) AddWithAncestors(noted, held, s);
  return held;
}

// A peer's version, its ancestry, and what the versions listed hold as
// noted here. A version older than all listed is not taken as held unless
// a version listed holds it: the peer's copy may never have had it (its
// text would go as deleted).
struct Theirs {
  Held stamps;
};

Theirs TheirsOf(const CaseVersions& c, uint64_t stamp, const ContentAncestry& ancestry) {
  Stamps listed = FromAncestry(ancestry);
  listed.push_back(stamp);
  return Theirs{Closure(Noted(c), listed)};
}

bool Holds(const Theirs& theirs, uint64_t stamp) { return theirs.stamps.count(stamp) != 0; }

size_t BytesOf(const Version& v) { return sizeof v + v.body->size() + v.ancestors.size() * sizeof(uint64_t); }

void Keep(CaseVersions& c, Version version) {
  c.versions.push_back(std::move(version));
  size_t bytes = 0;
  for (const Version& v : c.versions) bytes += BytesOf(v);
  while (c.versions.size() > 2 && (c.versions.size() > kVersionsPerCase || bytes > kVersionBytesPerCase)) {
    // The oldest goes: the base of a merge to come is among the latest, or
    // is the last version taken from a peer (a copy that typed on alone
    // since has made only versions of its own).
    const Version* lastTaken = nullptr;
    for (const Version& v : c.versions)
      if (v.had && !v.own && (!lastTaken || v.stamp > lastTaken->stamp)) lastTaken = &v;
    auto oldest = c.versions.end();
    for (auto it = c.versions.begin(); it != c.versions.end(); ++it)
      if (&*it != lastTaken && (oldest == c.versions.end() || it->stamp < oldest->stamp)) oldest = it;
    bytes -= BytesOf(*oldest);
    c.versions.erase(oldest);
  }
}

// The versions noted here, older than `below`, that both hold and that no
// other such version holds: the latest common ancestors, the greatest first.
Stamps LatestCommon(const ByStamp& noted, const Held& mine, const Held& theirs, uint64_t below) {
  Stamps common;
  for (uint64_t s : mine)
    if (s < below && theirs.count(s) != 0 && noted.count(s) != 0) common.push_back(s);
  std::sort(common.begin(), common.end(), std::greater<>());
  // Stamps grow along every edge: a version is held only by greater ones.
  Stamps latest;
  Held heldByLatest;
  for (uint64_t s : common) {
    if (heldByLatest.count(s) != 0) continue;
    latest.push_back(s);
    AddWithAncestors(noted, heldByLatest, s);
  }
  return latest;
}

// The test seam that holds a base search before each of its merges.
struct BaseMergeHold {
  std::mutex lock;
  std::condition_variable changed;
  bool held = false;  // (lock)
  int waiting = 0;    // (lock)
};
BaseMergeHold& TheBaseMergeHold() {
  static auto* hold = new BaseMergeHold;  // a search may still be ending while the process does
  return *hold;
}
void WaitWhileBaseMergesHeld() {
  BaseMergeHold& h = TheBaseMergeHold();
  std::unique_lock guard(h.lock);
  if (!h.held) return;
  ++h.waiting;
  h.changed.notify_all();
  h.changed.wait(guard, [&] { return !h.held; });
  --h.waiting;
}

// The merges one base may take: a bound on the work of a history whose
// lines crossed many times. Past it, what is merged so far is the base.
// Three copies typing for hundreds of saves take at most three.
constexpr size_t kMostBaseMerges = 16;

// The base of a merge: the latest version both lines hold, or where there
// are several (each line merged the others': a criss-cross), all of them
// merged, each pair over the base of its own found the same way, as a copy
// holding them all would have merged them. Each step down looks only at
// versions older than those it merges, so the search ends within the
// versions kept.
class BaseFinder {
 public:
  // `mine` and `theirs`: the two texts the base is for.
  BaseFinder(const CaseVersions& c, std::string_view mine, std::string_view theirs)
      : noted_(Noted(c)),
        placedBy_{mine, theirs},
        mine_(body_units::Words(mine)),
        theirs_(body_units::Words(theirs)) {}

  std::optional<std::string> Base(const Held& mine, const Held& theirs, uint64_t below = UINT64_MAX) {
    const Stamps latest = LatestCommon(noted_, mine, theirs, below);
    if (latest.empty()) return std::nullopt;
    if (latest.size() == 1) return *noted_.at(latest[0])->body;
    if (const auto it = merged_.find(latest); it != merged_.end()) return it->second;
    std::string body = *noted_.at(latest[0])->body;
    Held holds = Closure(noted_, {latest[0]});
    for (size_t i = 1; i < latest.size() && merges_ < kMostBaseMerges; ++i) {
      WaitWhileBaseMergesHeld();
      ++merges_;
      const Version& next = *noted_.at(latest[i]);
      const Held nextHolds = Closure(noted_, {next.stamp});
      std::optional<std::string> under = Base(nextHolds, holds, next.stamp);
      if (!under) under = CommonBody(*next.body, body);
      body = AsTheSidesHoldIt(*under, *next.body, body);
      AddWithAncestors(noted_, holds, next.stamp);
    }
    merged_.emplace(latest, body);
    return body;
  }

  Held HeldBy(const Stamps& from) const { return Closure(noted_, from); }

 private:
  // Two latest common versions merged for a base. Where each put text in
  // at one place, which goes first is not known from them: both sides hold
  // the two merged already, each as its own merge placed them, and a base
  // that places them otherwise reads as a side moving one text and deleting
  // another (text erased after the merge came back, text typed was kept
  // twice). So the pieces each put in are placed as the two sides hold
  // them (a piece of one may stand between two of the other's, as the
  // merges that made the sides' texts placed it); where the sides do not
  // tell, lesser first. Of that and the two whole orders, the one the two
  // sides hold closest; ties go to the first.
  std::string AsTheSidesHoldIt(const std::string& under, const std::string& a, const std::string& b) const {
    std::string best;
    size_t bestMatched = 0;
    bool first = true;
    for (BothChanged order : {BothChanged::kLesserFirst, BothChanged::kMineFirst, BothChanged::kTheirsFirst}) {
      std::string merged = MergeBodies(under, a, b, 0, order, &placedBy_).text;
      if (!first && merged == best) continue;
      const body_units::Units units = body_units::Words(merged);
      const size_t matched = Matched(units, mine_) + Matched(units, theirs_);
      if (std::exchange(first, false) || matched > bestMatched) {
        best = std::move(merged);
        bestMatched = matched;
      }
    }
    return best;
  }
  // How closely a side holds a base: the characters of the words the two
  // share as aligned, and between two such words those the runs left
  // there share as aligned letter by letter (so that a word a side typed
  // into another's, "bxc0" for "xc0", is told from a word it lacks), where
  // neither run is wider than a gap the merge matches by letters.
  static size_t Matched(const body_units::Units& base, const body_units::Units& side) {
    const std::vector<int> aligned = body_diff::AlignWords(base, side);
    size_t matched = 0;
    body_diff::ForEachGap(base.size(), side.size(), aligned, [&](size_t i0, size_t i1, size_t k0, size_t k1) {
      if (i1 < base.size()) matched += body_units::Characters(base[i1]).size();
      const std::string_view baseRun = body_units::Run(base, i0, i1);
      const std::string_view sideRun = body_units::Run(side, k0, k1);
      if (baseRun.empty() || sideRun.empty() || baseRun.size() > body_merge::kLetterGapBytes ||
          sideRun.size() > body_merge::kLetterGapBytes)
        return;
      const body_units::Units a = body_units::Characters(baseRun), b = body_units::Characters(sideRun);
      const std::vector<int> letters = body_diff::AlignWords(a, b);
      matched += static_cast<size_t>(std::count_if(letters.begin(), letters.end(), [](int at) { return at >= 0; }));
    });
    return matched;
  }

  ByStamp noted_;
  PlacedBy placedBy_;
  body_units::Units mine_, theirs_;
  std::map<Stamps, std::string> merged_;  // the bases of criss-crosses found
  size_t merges_ = 0;
};

}  // namespace

void NoteContentVersion(const ObjectKey& key, uint64_t stamp, uint64_t parent, std::string_view body, bool had,
                        bool own) {
  std::lock_guard guard(g_versionsLock);
  CaseVersions& c = CaseOf(key);
  if (Version* v = Find(c, stamp)) {
    v->had = v->had || had;
    v->own = v->own || own;
    return;
  }
  Stamps ancestors;
  if (own) Add(ancestors, Lineage(c, parent, true));
  Keep(c, Version{stamp, had, own, Shared(std::string(body)), std::move(ancestors)});
}

void NoteReceivedContentVersion(const ObjectKey& key, uint64_t stamp, const ContentAncestry& ancestry,
                                std::string_view body, bool had) {
  std::lock_guard guard(g_versionsLock);
  CaseVersions& c = CaseOf(key);
  if (Version* v = Find(c, stamp)) {
    v->had = v->had || had;
    if (v->ancestors.empty()) v->ancestors = FromAncestry(ancestry);
    return;
  }
  Keep(c, Version{stamp, had, false, Shared(std::string(body)), FromAncestry(ancestry)});
}

void NoteContentMerged(const ObjectKey& key, uint64_t at, uint64_t mergedIn) {
  std::lock_guard guard(g_versionsLock);
  CaseVersions& c = CaseOf(key);
  Stamps merged = Lineage(c, mergedIn, true);
  if (c.mergedAt == at) Add(merged, c.merged);
  Add(merged, {});
  c.merged = std::move(merged);
  c.mergedAt = at;
}

ContentAncestry ContentAncestryFrom(const ObjectKey& key, uint64_t parent) {
  std::lock_guard guard(g_versionsLock);
  Stamps stamps;
  Add(stamps, Lineage(CaseOf(key), parent, true), kContentAncestry);
  ContentAncestry ancestry;
  ancestry.count = static_cast<uint32_t>(stamps.size());
  std::copy(stamps.begin(), stamps.end(), ancestry.stamps);
  return ancestry;
}

bool ContentHeldBy(const ObjectKey& key, uint64_t current, uint64_t stamp, const ContentAncestry& ancestry) {
  std::lock_guard guard(g_versionsLock);
  CaseVersions& c = CaseOf(key);
  const Theirs theirs = TheirsOf(c, stamp, ancestry);
  if (!Holds(theirs, current)) return false;
  if (c.mergedAt != current) return true;
  return std::all_of(c.merged.begin(), c.merged.end(), [&](uint64_t s) { return Holds(theirs, s); });
}

namespace {

bool OwnBeyond(const ObjectKey& key, uint64_t current, uint64_t stamp, const ContentAncestry& ancestry,
               const std::string_view* otherThan) {
  std::lock_guard guard(g_versionsLock);
  CaseVersions& c = CaseOf(key);
  const Theirs theirs = TheirsOf(c, stamp, ancestry);
  for (uint64_t s : Lineage(c, current, true)) {
    const Version* v = Find(c, s);
    if (v && v->own && !Holds(theirs, s) && (!otherThan || *v->body != *otherThan)) return true;
  }
  return false;
}

}  // namespace

bool ContentHoldsOwnBeyond(const ObjectKey& key, uint64_t current, uint64_t stamp,
                           const ContentAncestry& ancestry) {
  return OwnBeyond(key, current, stamp, ancestry, nullptr);
}

bool ContentHoldsOwnBeyondOtherThan(const ObjectKey& key, uint64_t current, uint64_t stamp,
                                    const ContentAncestry& ancestry, std::string_view text) {
  return OwnBeyond(key, current, stamp, ancestry, &text);
}

bool ContentVersionNoted(const ObjectKey& key, uint64_t stamp) {
  std::lock_guard guard(g_versionsLock);
  return Find(CaseOf(key), stamp) != nullptr;
}

void ReplaceContentVersionBody(const ObjectKey& key, uint64_t stamp, std::string_view body) {
  std::lock_guard guard(g_versionsLock);
  CaseVersions& c = CaseOf(key);
  if (Version* v = Find(c, stamp)) {
    v->body = Shared(std::string(body));
    v->had = true;
  } else {
    Keep(c, Version{stamp, true, false, Shared(std::string(body)), {}});
  }
}

std::optional<std::string> ContentVersionBody(const ObjectKey& key, uint64_t stamp) {
  std::lock_guard guard(g_versionsLock);
  const Version* v = Find(CaseOf(key), stamp);
  if (!v) return std::nullopt;
  return *v->body;
}

struct ContentBaseVersions {
  CaseVersions noted;
};

std::shared_ptr<const ContentBaseVersions> CopyContentVersions(const ObjectKey& key) {
  auto copy = std::make_shared<ContentBaseVersions>();
  std::lock_guard guard(g_versionsLock);
  copy->noted = CaseOf(key);
  return copy;
}

std::optional<std::string> ContentBaseFrom(const ContentBaseVersions& versions, uint64_t current, uint64_t stamp,
                                           const ContentAncestry& ancestry, std::string_view here,
                                           std::string_view theirs) {
  const CaseVersions& c = versions.noted;
  BaseFinder finder(c, here, theirs);
  return finder.Base(finder.HeldBy(Lineage(c, current, true)), TheirsOf(c, stamp, ancestry).stamps);
}

std::optional<std::string> ContentBaseFor(const ObjectKey& key, uint64_t current, uint64_t stamp,
                                          const ContentAncestry& ancestry, std::string_view here,
                                          std::string_view theirs) {
  return ContentBaseFrom(*CopyContentVersions(key), current, stamp, ancestry, here, theirs);
}

void HoldBaseMerges(bool hold) {
  BaseMergeHold& h = TheBaseMergeHold();
  std::lock_guard guard(h.lock);
  h.held = hold;
  h.changed.notify_all();
}

int BaseMergesHeld() {
  BaseMergeHold& h = TheBaseMergeHold();
  std::lock_guard guard(h.lock);
  return h.waiting;
}

std::optional<std::string> StoredCaseBody(const CaseRecord& record, const CaseBody* memory) {
  std::string path;
  if (ObjectKeyToFilePath(record.ownKey.kind, &path, &record.ownKey, 1) != kPathBuilt) return std::nullopt;
  std::unique_ptr<CaseBody> body = LoadCaseBodyFile(path);
  if (!body) return std::nullopt;
  std::string text(CaseBodyText(*body));
  const std::string_view here = memory ? CaseBodyText(*memory) : std::string_view();
  const auto feedAt = [&](size_t back) { return text.size() >= back && text[text.size() - back] == '\n'; };
  if (here.size() >= 3 && here.substr(here.size() - 3) == "\n\n\n" && !feedAt(3)) {
    // The layout's rule (body_layout.cpp): three line feeds at the end.
    int add = !feedAt(2) ? (!feedAt(1) ? 3 : 2) : 1;
    text.append(static_cast<size_t>(std::min<size_t>(add, kCaseBodySize - 1 - text.size())), '\n');
  }
  return text;
}

std::string_view CaseBodyText(const CaseBody& body) {
  return std::string_view(body.text, strnlen(body.text, sizeof body.text));
}

void ForgetContentVersions() {
  std::lock_guard guard(g_versionsLock);
  Cases().clear();
}

std::shared_ptr<NotedContentVersions> NewNotedContentVersions() { return std::make_shared<NotedContentVersions>(); }

std::shared_ptr<NotedContentVersions> TakeContentVersions() {
  auto noted = NewNotedContentVersions();
  std::lock_guard guard(g_versionsLock);
  noted->cases.swap(Cases());
  return noted;
}

void PutContentVersions(std::shared_ptr<NotedContentVersions> noted) {
  std::lock_guard guard(g_versionsLock);
  Cases().clear();
  if (noted) Cases().swap(noted->cases);
}

NotedCaseVersions CopyNotedVersionsOf(const ObjectKey& key) {
  std::deque<Version> versions;
  NotedCaseVersions noted;
  {
    std::lock_guard guard(g_versionsLock);
    for (const CaseVersions& c : Cases()) {
      if (!SameObjectKey(c.key, key)) continue;
      versions = c.versions;
      noted.mergedAt = c.mergedAt;
      noted.merged = c.merged;
    }
  }
  // The bodies are copied once the lock is let go of.
  for (Version& v : versions)
    noted.versions.push_back(NotedVersion{v.stamp, v.had, v.own, *v.body, std::move(v.ancestors)});
  return noted;
}

void PutNotedVersionsOf(const ObjectKey& key, NotedCaseVersions noted) {
  std::lock_guard guard(g_versionsLock);
  CaseVersions& c = CaseOf(key);
  c.versions.clear();
  for (NotedVersion& v : noted.versions) {
    Add(v.ancestors, {});
    Keep(c, Version{v.stamp, v.had, v.own, Shared(std::move(v.body)), std::move(v.ancestors)});
  }
  Add(noted.merged, {});
  c.mergedAt = noted.mergedAt;
  c.merged = std::move(noted.merged);
}
