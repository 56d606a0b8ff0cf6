#include "board/cases/received_content.h"

#include <cstring>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "board/body/body_landing.h"
#include "board/body/body_layout.h"
#include "board/body/body_merge.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cases/card_saves.h"
#include "board/cases/case_links.h"
#include "board/cases/content_order.h"
#include "board/cases/content_overflow.h"
#include "board/cases/content_versions.h"
#include "board/cases/left_versions.h"
#include "board/cases/merge_in_flight.h"
#include "board/cases/overflow_waits.h"
#include "board/cases/workspace_session.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/object_key.h"

namespace {

CCaseView* ShownCardHolding(const NodeRef& ref, const CaseRecord* record) {
  CCaseView* card = ShownCardOf(ref);
  return card && card->record == record ? card : nullptr;
}

// A shown card shows the content it now holds, its caret at `caret`. A
// card still holding unsaved changes keeps its flag (the first layout from
// the record would clear it).
void ShowLanded(CCaseView* card, int32_t caret) {
  if (!card) return;
  if (card->body.dirty != 0) {
    card->bodyLayout.caretOffset = caret;
    card->bodyLayout.caretLine = -1;
    LayoutCaseBody(*card, 1);
  } else {
    card->record->caretOffset = caret;
    LayoutCaseBody(*card, -1);
  }
  CaretLineFromOffset(*card);
  card->RenderPage(1);
  card->LoadLinks();
}

// A peer's version that leaves out what this copy typed: the content slots
// used here and free there stay (the body merged here names them).
void TakeBodyParts(CaseRecord& record, const ReceivedContent& received) {
  static CaseContentSlot kept[kContentSlots];  // under g_caseStoreLock
  std::memcpy(kept, record.contents, sizeof kept);
  if (received.ordered) {
    TakeReceivedBodyParts(record, received.record);
  } else {
    TakeUnstampedContent(record, received.record);
  }
  for (int i = 0; i < kContentSlots; ++i)
    if (record.contents[i].type == kContentFree && kept[i].type != kContentFree) record.contents[i] = kept[i];
}

void WriteBody(CaseBody& body, std::string_view text) {
  text = text.substr(0, GbkCutLength(text, kCaseBodySize - 1));
  std::memset(body.text, 0, sizeof body.text);
  std::memcpy(body.text, text.data(), text.size());
}

// The content of the case as it stands here, under g_caseStoreLock.
struct ContentHere {
  CaseBody* body;
  CCaseView* card;
  ObjectKey key;
  std::string text;
  bool typing;  // typed here and not saved, or kept for a later save
  uint64_t stamp;
  size_t caret;  // the card's caret in `text`, 0 when no card shows it
};

// A merge landed under the card's caret: the caret goes where the typist
// would type on (body_landing.h), and its own typing before it is counted
// from there.
void ShowMergeLanded(const ContentHere& at, const BodyMerge& merged) {
  if (!at.card) return;
  BodyLayout& layout = at.card->bodyLayout;
  const LandedCaret landed =
      CaretOnLanding(at.text, at.caret, static_cast<size_t>(TypedBeforeCaret(layout)), merged.text, merged.caret);
  layout.typedBefore = static_cast<int32_t>(landed.typedBefore);
  layout.typedEnd = static_cast<int32_t>(landed.caret);
  ShowLanded(at.card, static_cast<int32_t>(landed.caret));
}

ContentHere ContentAt(const NodeRef& ref, const CaseRecord& record) {
  CaseBody* body = GetCaseBody(ref);
  CCaseView* card = ShownCardHolding(ref, &record);
  const bool typing =
      (card && (card->body.dirty & kBodyDirtyContent) != 0) || CaseKeptUnsentWithLockHeld(record.ownKey);
  return ContentHere{body,
                     card,
                     record.ownKey,
                     std::string(body ? CaseBodyText(*body) : std::string_view()),
                     typing,
                     record.contentStamp,
                     card ? static_cast<size_t>(std::max(card->bodyLayout.caretOffset, 0)) : 0};
}

// The version here, when loaded and not saved since, is noted now: it may
// be the one both hold.
void NoteVersionHere(const CaseRecord& record, const CaseBody* body, const std::string& here, bool typing) {
  if (ContentVersionNoted(record.ownKey, record.contentStamp)) return;
  const std::optional<std::string> loaded = typing ? StoredCaseBody(record, body) : here;
  if (loaded) NoteContentVersion(record.ownKey, record.contentStamp, 0, *loaded, true);
}

// Content merged here is a new version, saved and sent; a case kept for a
// later save sends it then.
void SaveMadeHere(const NodeRef& ref, CCaseView* card, const ObjectKey& key) {
  if (card) {
    card->body.dirty |= kBodyDirtyContent;
    SaveDirtyCardWithLockHeld(*card, ref);
  } else if (!CaseKeptUnsentWithLockHeld(key)) {
    SaveChangedContentWithLockHeld(ref);
  }
}

void LandView(const NodeRef& ref, CaseRecord& record, const ReceivedContent& received) {
  TakeReceivedView(record, received.record);
  SaveChangedRecordWithLockHeld(ref);
  if (CCaseView* card = ShownCardHolding(ref, &record)) ShowLanded(card, card->bodyLayout.caretOffset);
}

// How a received version that orders after the version here is to land
// on it (one that orders before is kept back, ContentLanding).
enum class Way : uint8_t {
  // From a peer that orders no versions: the last to arrive is taken, with
  // what both texts hold as the base.
  kUnordered,
  // It holds all there is here: taken as it is, text typed here merged
  // over it.
  kHoldsAll,
  // It lacks only versions other copies made: taken as it is, and the
  // version here kept for the copy it came from, which merges it.
  kLacksOthers,
  // It lacks text made or typed here: merged with the content here against
  // the latest version both hold, a version of its own.
  kMerged,
};

// What was decided of a received version against the content here when
// its merge began. It lands as decided while the version here stays the
// same: text typed meanwhile is merged in as typing on top of it.
struct Plan {
  uint64_t current = 0;  // the content's stamp here
  std::string here;      // the text here
  Way way = Way::kUnordered;
  MergeInputs inputs;
};

// Decides, as the version arrives, what it does to the content here; none
// when it is dropped (it orders before the version here).
std::optional<Plan> PlanLanding(const NodeRef& ref, const CaseRecord& record, const ContentHere& at,
                                const ReceivedContent& received, const std::string& theirs) {
  Plan plan;
  plan.current = at.stamp;
  plan.here = at.text;
  std::optional<std::string> base;
  std::optional<VersionsOfBase> versions;
  if (received.ordered) {
    const uint64_t stamp = received.record.contentStamp;
    // One that orders before the version here crossed it: its copy takes
    // ours, merging what it changed, and sends the merge back.
    if (!ContentOrdersAfter(received.record, received.body, record, at.body)) {
      NoteReceivedContentVersion(at.key, stamp, received.ancestry, theirs, false);
      KeepLeftVersion(
          LeftVersion{ref, at.key, stamp, received.ancestry, theirs, received.from, SlotsInUse(received.record)},
          at.stamp);
      return std::nullopt;
    }
    NoteVersionHere(record, at.body, at.text, at.typing);
    // A later version that holds all there is here, or that lacks nothing
    // made here, is taken as it is: what it lacks of another copy's, that
    // copy merges. Else what both hold is the base.
    if (ContentHeldBy(at.key, at.stamp, stamp, received.ancestry)) plan.way = Way::kHoldsAll;
    else if (at.typing || ContentHoldsOwnBeyond(at.key, at.stamp, stamp, received.ancestry)) plan.way = Way::kMerged;
    else plan.way = Way::kLacksOthers;
    if (plan.way == Way::kMerged || at.typing) versions = VersionsOfBaseNow(at.key, at.stamp, stamp, received.ancestry);
    else base = at.text;
  } else {
    if (!at.typing) base = at.text;
    if (!base) base = ContentVersionBody(at.key, at.stamp);
    if (!base) base = StoredCaseBody(record, at.body);
  }
  // Neither copy's version known to the other: what both hold is the base
  // (RunMerge), so that nothing either typed goes.
  plan.inputs = MergeInputs{std::move(base), std::move(versions), at.text, theirs, at.caret,
                            received.ordered ? BothChanged::kLesserFirst : BothChanged::kTheirsFirst};
  return plan;
}

// What the landing notes of the versions, as decided. True when the
// content here held a line the peer's version lacks, and differed from it,
// or held a version made here that the peer's lacks, of a text since
// changed here: merged, it is a version of its own even where its text is
// the peer's (SaveLanded).
bool NoteLanding(const NodeRef& ref, const CaseRecord& record, const ObjectKey& key, const ReceivedContent& received,
                 const std::string& theirs, const Plan& plan) {
  if (plan.way == Way::kUnordered) {
    ReplaceContentVersionBody(key, plan.current, theirs);
    return false;
  }
  const uint64_t stamp = received.record.contentStamp;
  NoteReceivedContentVersion(key, stamp, received.ancestry, theirs, true);
  if (plan.way == Way::kMerged) NoteContentMerged(key, stamp, plan.current);
  const bool linesMerged =
      plan.way == Way::kMerged &&
      (plan.here != theirs || ContentHoldsOwnBeyondOtherThan(key, plan.current, stamp, received.ancestry, plan.here));
  if (plan.way == Way::kLacksOthers)
    KeepLeftVersion(LeftVersion{ref, key, plan.current, ContentAncestryFrom(key, plan.current), plan.here,
                                ContentTakenFrom(key, plan.current), SlotsInUse(record)},
                    stamp);
  NoteContentTakenFrom(key, stamp, received.from);
  return linesMerged;
}

// The landed content saved, and sent when this copy adds to the peer's.
void SaveLanded(const NodeRef& ref, CaseRecord& record, CCaseView* card, const ObjectKey& key,
                const std::string& merged, const std::string& theirs, bool linesMerged) {
  if (merged == theirs && !linesMerged) {
    // Nothing of ours to add: the peer's version as it came, not sent
    // back; a failed save is retried. Text erased here that the peer's
    // version never had is something to add: the copies that had it hear
    // of the erasure only from a version that holds both lines, also where
    // the text here is the peer's already (text only a version made here
    // held, erased here). Where the two texts were alike already and
    // nothing made here is missing from the peer's, there is nothing to
    // tell (and two copies answering each other's versions with their own
    // would never stop).
    if (card) card->body.dirty &= ~kBodyDirtyContent;
    const CaseResult saved = SaveCaseRecord(2, ref);
    ReportCaseSave(saved, &record);
    if (saved != kCaseOk) KeepUnsavedCaseWithLockHeld(ref, false);
  } else {
    // What this copy adds is a new version made from theirs, saved and
    // sent at once, so that every copy ends with both.
    SaveMadeHere(ref, card, key);
  }
}

ContentLanding Land(const NodeRef& ref, CaseRecord& record, const ContentHere& at, const ReceivedContent& received,
                    const std::string& theirs, const Plan& plan, BodyMerge merged) {
  const bool linesMerged = NoteLanding(ref, record, at.key, received, theirs, plan);
  // The cards that take the rest name the items of both versions: the
  // peer's slots are taken into a copy first, the record itself only once
  // the merge is taken.
  auto owner = std::make_unique<CaseRecord>(record);
  TakeBodyParts(*owner, received);
  if (!KeepOverflowWithLockHeld(ref, *owner, merged, std::max(at.stamp, received.record.contentStamp))) {
    KeepLeftVersion(LeftVersion{ref, at.key, received.record.contentStamp, received.ancestry, theirs, received.from,
                                SlotsInUse(received.record)},
                    at.stamp);
    return ContentLanding::kKeptBack;
  }
  TakeBodyParts(record, received);
  if (at.body) {
    WriteBody(*at.body, merged.text);
    SanitiseCaseBody(at.body);
  }
  SaveLanded(ref, record, at.card, at.key, merged.text, theirs, linesMerged);
  ShowMergeLanded(at, merged);
  return ContentLanding::kLanded;
}

// The received version whose merge is under way: the change it is for and
// what was decided of it.
struct ReceivedMerge {
  ObjectKey key{};
  uint64_t stamp = 0;
  bool ordered = false;
  uint32_t from = 0;
  ContentAncestry ancestry;
  std::string theirs;
  Plan plan;
};

}  // namespace

// The landing of the received version under way, if any.
struct ReceivedMergeHere {
  ContentLanding state = ContentLanding::kDeciding;  // or kMerging, while `merge` runs
  ReceivedMerge merge;  // (kMerging) the change it is for
  MergeLanding round;   // (kMerging) its merge
};

namespace {

std::mutex g_receivedLock;

// The open workspace's (workspace_session.h), under g_receivedLock.
ReceivedMergeHere& Here() { return *TheWorkspaceSession().received; }

bool SameAncestry(const ContentAncestry& a, const ContentAncestry& b) {
  return a.count == b.count && std::equal(a.stamps, a.stamps + kContentAncestry, b.stamps);
}

bool IsFor(const ReceivedMerge& m, const ReceivedContent& received, const std::string& theirs) {
  return SameObjectKey(m.key, received.record.ownKey) && m.stamp == received.record.contentStamp &&
         m.ordered == received.ordered && m.from == received.from && SameAncestry(m.ancestry, received.ancestry) &&
         m.theirs == theirs;
}

void LetGoWithLockHeld() {
  ReceivedMergeHere& here = Here();
  here.round.LetGo();
  here.merge = ReceivedMerge{};
  here.state = ContentLanding::kDeciding;
}

// The offer of a change to the landing under way: kMerging while its merge
// runs; kLanded with the plan and the merge that lands now (Land may yet
// keep it back); kDeciding when nothing is under way for it any more (one
// under way for another change is let go of: the change it was for is
// gone), and it is decided from the start.
struct Offered {
  ContentLanding state = ContentLanding::kDeciding;
  std::optional<std::pair<Plan, BodyMerge>> land;  // (kLanded)
};
Offered OfferToLanding(const ReceivedContent& received, const std::string& theirs, const ContentHere& at) {
  std::lock_guard guard(g_receivedLock);
  ReceivedMergeHere& here = Here();
  if (here.state != ContentLanding::kMerging) return {};
  if (!IsFor(here.merge, received, theirs)) {
    LetGoWithLockHeld();
    return {};
  }
  BodyMerge merged;
  switch (here.round.Offer(at.stamp, at.text, at.caret, at.card != nullptr, &merged)) {
    case LandingStep::kWait: return Offered{ContentLanding::kMerging, std::nullopt};
    case LandingStep::kDecideAfresh: LetGoWithLockHeld(); return {};
    case LandingStep::kLand: break;
  }
  Offered offered{ContentLanding::kLanded, std::make_pair(std::move(here.merge.plan), std::move(merged))};
  LetGoWithLockHeld();
  return offered;
}

void BeginReceivedMerge(const ReceivedContent& received, const std::string& theirs, Plan plan) {
  std::lock_guard guard(g_receivedLock);
  LetGoWithLockHeld();
  ReceivedMergeHere& here = Here();
  here.merge = ReceivedMerge{received.record.ownKey, received.record.contentStamp, received.ordered, received.from,
                             received.ancestry, theirs, std::move(plan)};
  here.round.Begin(here.merge.plan.inputs, here.merge.plan.current);
  here.state = ContentLanding::kMerging;
}

// A version sent after the card that continues its case lacks the text
// moved into that card: it waits with the card.
bool WaitsForItsCard(const CaseRecord& record, const ReceivedContent& received) {
  return received.ordered && !received.recordOnly && WaitsForContinuation(record.ownKey);
}

}  // namespace

ContentLanding LandReceivedContent(const NodeRef& ref, const ReceivedContent& received) {
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return ContentLanding::kGone;
  CriticalSectionGuard guard(g_caseStoreLock);
  if (received.ordered && received.recordOnly) {
    LandView(ref, *record, received);
    return ContentLanding::kLanded;
  }
  const std::string theirs(CaseBodyText(received.body));
  if (WaitsForItsCard(*record, received)) {
    KeepLeftVersion(LeftVersion{ref, record->ownKey, received.record.contentStamp, received.ancestry, theirs,
                                received.from, SlotsInUse(received.record)},
                    record->contentStamp);
    return ContentLanding::kKeptBack;
  }
  const ContentHere at = ContentAt(ref, *record);
  Offered offered = OfferToLanding(received, theirs, at);
  if (offered.state == ContentLanding::kMerging) return ContentLanding::kMerging;
  if (offered.state == ContentLanding::kLanded)
    return Land(ref, *record, at, received, theirs, offered.land->first, std::move(offered.land->second));
  std::optional<Plan> plan = PlanLanding(ref, *record, at, received, theirs);
  if (!plan) return ContentLanding::kKeptBack;
  std::optional<BodyMerge> now = MergeWithoutWork(plan->inputs, at.card != nullptr);
  if (!now) {
    BeginReceivedMerge(received, theirs, std::move(*plan));
    return ContentLanding::kMerging;
  }
  return Land(ref, *record, at, received, theirs, *plan, std::move(*now));
}

bool ReceivedMergeUnderWay() {
  std::lock_guard guard(g_receivedLock);
  return Here().state == ContentLanding::kMerging;
}

void LetGoOfReceivedMerge() {
  std::lock_guard guard(g_receivedLock);
  LetGoWithLockHeld();
}

std::shared_ptr<ReceivedMergeHere> NewReceivedMergeHere() { return std::make_shared<ReceivedMergeHere>(); }

std::shared_ptr<ReceivedMergeHere> TakeReceivedMerge() {
  auto taken = NewReceivedMergeHere();
  std::lock_guard guard(g_receivedLock);
  // Its merge goes on running: it lands once the merge is put back.
  *taken = std::move(Here());
  Here() = ReceivedMergeHere{};
  return taken;
}

void PutReceivedMerge(std::shared_ptr<ReceivedMergeHere> merge) {
  std::lock_guard guard(g_receivedLock);
  LetGoWithLockHeld();
  if (!merge) return;
  Here() = std::move(*merge);
  *merge = ReceivedMergeHere{};
}

void ForgetReceivedMerge() {
  LetGoOfReceivedMerge();
  ForgetLeftMerges();
  HoldMerges(false);
  FinishMerges();
}

namespace {

// The merge of a version a peer left starts, against the content here as
// it stands: its texts, caret and the versions of its base taken now.
void BeginLeftMerge(const NodeRef& ref, CaseRecord& record, const LeftVersion& version, MergeLanding& landing,
                    const std::function<void()>& whenDone) {
  const ContentHere at = ContentAt(ref, record);
  NoteVersionHere(record, at.body, at.text, at.typing);
  MergeInputs inputs{std::nullopt, VersionsOfBaseNow(at.key, at.stamp, version.stamp, version.ancestry), at.text,
                     version.body, at.caret, BothChanged::kLesserFirst};
  landing.Begin(std::move(inputs), at.stamp, whenDone);
}

// The merge of a version a peer left, merged, lands on the content here.
ContentLanding LandLeftMerge(const NodeRef& ref, CaseRecord& record, const LeftVersion& version, BodyMerge merged) {
  const uint64_t stamp = version.stamp;
  const std::string_view theirs = version.body;
  const ContentHere at = ContentAt(ref, record);
  if (merged.text == at.text || !at.body) return ContentLanding::kLanded;  // nothing of it is missing here
  // The items its text names come with it; the cards that take the rest
  // name them too.
  auto owner = std::make_unique<CaseRecord>(record);
  for (const KeptSlot& kept : version.slots)
    if (stamp > at.stamp || owner->contents[kept.index].type == kContentFree) owner->contents[kept.index] = kept.slot;
  if (!KeepOverflowWithLockHeld(ref, *owner, merged, std::max(at.stamp, stamp))) return ContentLanding::kKeptBack;
  std::memcpy(record.contents, owner->contents, sizeof record.contents);
  if (stamp > at.stamp) {
    // Made from the later of the two, the other merged in, as a version
    // received here is merged: it orders after both on every copy, though
    // this copy's clock is behind the one that made the version.
    NoteReceivedContentVersion(at.key, stamp, version.ancestry, theirs, true);
    NoteContentMerged(at.key, stamp, at.stamp);
    record.contentStamp = stamp;
  } else {
    NoteContentMerged(at.key, at.stamp, stamp);
  }
  WriteBody(*at.body, merged.text);
  SanitiseCaseBody(at.body);
  // Any save of the case from here on holds it: one stamped past this.
  NoteLeftMergeLanding(version, record.contentStamp);
  SaveMadeHere(ref, at.card, at.key);
  ShowMergeLanded(at, merged);
  return ContentLanding::kLanded;
}

}  // namespace

ContentLanding OfferLeftVersion(const NodeRef& ref, const LeftVersion& version, MergeLanding& landing,
                                const std::function<void()>& whenDone) {
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) {
    landing.LetGo();
    return ContentLanding::kGone;
  }
  CriticalSectionGuard guard(g_caseStoreLock);
  if (landing.State() == LandingState::kIdle) {
    BeginLeftMerge(ref, *record, version, landing, whenDone);
    return ContentLanding::kMerging;
  }
  const ContentHere at = ContentAt(ref, *record);
  BodyMerge merged;
  switch (landing.Offer(at.stamp, at.text, at.caret, at.card != nullptr, &merged)) {
    case LandingStep::kWait: return ContentLanding::kMerging;
    case LandingStep::kDecideAfresh:
      BeginLeftMerge(ref, *record, version, landing, whenDone);
      return ContentLanding::kMerging;
    case LandingStep::kLand: break;
  }
  return LandLeftMerge(ref, *record, version, std::move(merged));
}
