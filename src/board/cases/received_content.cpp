#include "board/cases/received_content.h"

#include <cstring>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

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

bool LandView(const NodeRef& ref, CaseRecord& record, const ReceivedContent& received) {
  TakeReceivedView(record, received.record);
  SaveChangedRecordWithLockHeld(ref);
  if (CCaseView* card = ShownCardHolding(ref, &record)) ShowLanded(card, card->bodyLayout.caretOffset);
  return true;
}

// What was decided of a received version against the content here when
// its merge began. It lands as decided while the version here stays the
// same: text typed meanwhile is merged in as typing on top of it.
struct Plan {
  uint64_t current = 0;  // the content's stamp here
  std::string here;      // the text here
  bool held = false;     // ordered: the peer's version holds all there is here
  bool merging = false;  // ordered: merged with the content here, not taken as it is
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
    plan.held = ContentHeldBy(at.key, at.stamp, stamp, received.ancestry);
    plan.merging = at.typing || (!plan.held && ContentHoldsOwnBeyond(at.key, at.stamp, stamp, received.ancestry));
    if (plan.merging) versions = VersionsOfBase{at.key, at.stamp, stamp, received.ancestry};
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
  if (!received.ordered) {
    ReplaceContentVersionBody(key, plan.current, theirs);
    return false;
  }
  const uint64_t stamp = received.record.contentStamp;
  NoteReceivedContentVersion(key, stamp, received.ancestry, theirs, true);
  if (plan.merging && !plan.held) NoteContentMerged(key, stamp, plan.current);
  const bool linesMerged =
      plan.merging && !plan.held &&
      (plan.here != theirs || ContentHoldsOwnBeyondOtherThan(key, plan.current, stamp, received.ancestry, plan.here));
  // Taken as it is, though it lacks the version here: that one's copy
  // merges it.
  if (!plan.merging && !plan.held)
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

LandResult Land(const NodeRef& ref, CaseRecord& record, const ContentHere& at, const ReceivedContent& received,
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
    return kLandDropped;
  }
  TakeBodyParts(record, received);
  if (at.body) {
    WriteBody(*at.body, merged.text);
    SanitiseCaseBody(at.body);
  }
  SaveLanded(ref, record, at.card, at.key, merged.text, theirs, linesMerged);
  ShowLanded(at.card, static_cast<int32_t>(merged.caret));
  return kLandTaken;
}

// The received version whose merge is under way: the change it is for,
// what was decided of it, and the merge's latest round.
struct ReceivedMerge {
  ObjectKey key{};
  uint64_t stamp = 0;
  bool ordered = false;
  uint32_t from = 0;
  ContentAncestry ancestry;
  std::string theirs;
  Plan plan;
  std::shared_ptr<MergeInFlight> round;  // (g_receivedLock)
};

std::mutex g_receivedLock;
std::shared_ptr<ReceivedMerge> g_received;  // (g_receivedLock)

bool SameAncestry(const ContentAncestry& a, const ContentAncestry& b) {
  return a.count == b.count && std::equal(a.stamps, a.stamps + kContentAncestry, b.stamps);
}

// The merge under way for this change, with its round; one under way for
// another change is let go of (the change it was for is gone).
std::pair<std::shared_ptr<ReceivedMerge>, std::shared_ptr<MergeInFlight>> MergeUnderWayFor(
    const ReceivedContent& received, const std::string& theirs) {
  std::lock_guard guard(g_receivedLock);
  if (!g_received) return {};
  const ReceivedMerge& m = *g_received;
  if (SameObjectKey(m.key, received.record.ownKey) && m.stamp == received.record.contentStamp &&
      m.ordered == received.ordered && m.from == received.from && SameAncestry(m.ancestry, received.ancestry) &&
      m.theirs == theirs)
    return {g_received, g_received->round};
  g_received->round->LetGo();
  g_received = nullptr;
  return {};
}

void BeginReceivedMerge(const ReceivedContent& received, const std::string& theirs, Plan plan) {
  auto merge = std::make_shared<ReceivedMerge>();
  merge->key = received.record.ownKey;
  merge->stamp = received.record.contentStamp;
  merge->ordered = received.ordered;
  merge->from = received.from;
  merge->ancestry = received.ancestry;
  merge->theirs = theirs;
  merge->plan = std::move(plan);
  std::shared_ptr<MergeInFlight> round = StartMerge(merge->plan.inputs);
  std::lock_guard guard(g_receivedLock);
  if (g_received) g_received->round->LetGo();
  merge->round = std::move(round);
  g_received = std::move(merge);
}

// The next round of the merge under way, unless it was let go of meanwhile.
void NextRound(const std::shared_ptr<ReceivedMerge>& merge, MergeInputs inputs) {
  std::shared_ptr<MergeInFlight> round = StartMerge(std::move(inputs));
  std::lock_guard guard(g_receivedLock);
  if (g_received == merge) merge->round = std::move(round);
  else round->LetGo();
}

}  // namespace

LandResult LandReceivedContent(const NodeRef& ref, const ReceivedContent& received) {
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kLandDropped;
  CriticalSectionGuard guard(g_caseStoreLock);
  if (received.ordered && received.recordOnly) return LandView(ref, *record, received) ? kLandTaken : kLandDropped;
  const ContentHere at = ContentAt(ref, *record);
  const std::string theirs(CaseBodyText(received.body));
  auto [underWay, round] = MergeUnderWayFor(received, theirs);
  if (underWay && !round->Done()) return kLandWaiting;
  // Saved here meanwhile (or never merged): the version here is another
  // one than the merge was decided against, so it is decided afresh (it
  // may now order before the version here).
  if (underWay && (at.stamp != underWay->plan.current || !round->Result())) {
    LetGoOfReceivedMerge();
    underWay = nullptr;
  }
  if (underWay) {
    const MergeInputs& last = round->Inputs();
    BodyMerge merged = *round->Result();
    if (at.text != last.mine || (at.card && at.caret != last.caret)) {
      // Typed here (or the caret moved) while it merged: the merge is
      // merged again over the text it was made from, the typing kept.
      MergeInputs again{last.mine, std::nullopt, at.text, merged.text, at.caret, last.order};
      std::optional<BodyMerge> now = MergeWithoutWork(again, at.card != nullptr);
      if (!now) {
        NextRound(underWay, std::move(again));
        return kLandWaiting;
      }
      merged = std::move(*now);
    }
    LetGoOfReceivedMerge();
    return Land(ref, *record, at, received, theirs, underWay->plan, std::move(merged));
  }
  std::optional<Plan> plan = PlanLanding(ref, *record, at, received, theirs);
  if (!plan) return kLandDropped;
  std::optional<BodyMerge> now = MergeWithoutWork(plan->inputs, at.card != nullptr);
  if (!now) {
    BeginReceivedMerge(received, theirs, std::move(*plan));
    return kLandWaiting;
  }
  return Land(ref, *record, at, received, theirs, *plan, std::move(*now));
}

bool ReceivedMergeUnderWay() {
  std::lock_guard guard(g_receivedLock);
  return g_received != nullptr;
}

void LetGoOfReceivedMerge() {
  std::lock_guard guard(g_receivedLock);
  if (g_received) g_received->round->LetGo();
  g_received = nullptr;
}

void ForgetReceivedMerge() {
  LetGoOfReceivedMerge();
  HoldMerges(false);
  FinishMerges();
}

bool MergeLeftVersion(const NodeRef& ref, const LeftVersion& version) {
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return true;
  const uint64_t stamp = version.stamp;
  const std::string_view theirs = version.body;
  CriticalSectionGuard guard(g_caseStoreLock);
  const ContentHere at = ContentAt(ref, *record);
  NoteVersionHere(*record, at.body, at.text, at.typing);
  std::optional<std::string> base = ContentBaseFor(at.key, at.stamp, stamp, version.ancestry, at.text, theirs);
  if (!base) base = CommonBody(at.text, theirs);
  BodyMerge merged = MergeBodies(*base, at.text, theirs, at.caret, BothChanged::kLesserFirst);
  if (merged.text == at.text || !at.body) return true;  // nothing of it is missing here
  // The items its text names come with it; the cards that take the rest
  // name them too.
  auto owner = std::make_unique<CaseRecord>(*record);
  for (const KeptSlot& kept : version.slots)
    if (stamp > at.stamp || owner->contents[kept.index].type == kContentFree) owner->contents[kept.index] = kept.slot;
  if (!KeepOverflowWithLockHeld(ref, *owner, merged, std::max(at.stamp, stamp))) return false;
  std::memcpy(record->contents, owner->contents, sizeof record->contents);
  if (stamp > at.stamp) {
    // Made from the later of the two, the other merged in, as a version
    // received here is merged: it orders after both on every copy, though
    // this copy's clock is behind the one that made the version.
    NoteReceivedContentVersion(at.key, stamp, version.ancestry, theirs, true);
    NoteContentMerged(at.key, stamp, at.stamp);
    record->contentStamp = stamp;
  } else {
    NoteContentMerged(at.key, at.stamp, stamp);
  }
  WriteBody(*at.body, merged.text);
  SanitiseCaseBody(at.body);
  SaveMadeHere(ref, at.card, at.key);
  ShowLanded(at.card, static_cast<int32_t>(merged.caret));
  return true;
}
