#include "board/cases/received_content.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>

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
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"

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

}  // namespace

bool LandReceivedContent(const NodeRef& ref, const ReceivedContent& received) {
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return false;
  CriticalSectionGuard guard(g_caseStoreLock);
  if (received.ordered && received.recordOnly) return LandView(ref, *record, received);
  const ContentHere at = ContentAt(ref, *record);
  CaseBody* body = at.body;
  CCaseView* card = at.card;
  const ObjectKey& key = at.key;
  const std::string& here = at.text;
  const std::string theirs(CaseBodyText(received.body));
  const bool typing = at.typing;
  const uint64_t current = at.stamp;
  std::optional<std::string> base;
  // The content here holds a line the peer's version lacks, and differs
  // from it, or holds a version made here that the peer's lacks, of a text
  // since changed here: merged, it is a version of its own even where its
  // text is the peer's (see below).
  bool linesMerged = false;
  if (received.ordered) {
    const uint64_t stamp = received.record.contentStamp;
    // One that orders before the version here crossed it: its copy takes
    // ours, merging what it changed, and sends the merge back.
    if (!ContentOrdersAfter(received.record, received.body, *record, body)) {
      NoteReceivedContentVersion(key, stamp, received.ancestry, theirs, false);
      KeepLeftVersion(LeftVersion{ref, key, stamp, received.ancestry, theirs, received.from}, current);
      return false;
    }
    NoteVersionHere(*record, body, here, typing);
    // A later version that holds all there is here, or that lacks nothing
    // made here, is taken as it is: what it lacks of another copy's, that
    // copy merges. Else what both hold is the base.
    const bool held = ContentHeldBy(key, current, stamp, received.ancestry);
    const bool merging = typing || (!held && ContentHoldsOwnBeyond(key, current, stamp, received.ancestry));
    base = merging ? ContentBaseFor(key, current, stamp, received.ancestry, here, theirs) : here;
    NoteReceivedContentVersion(key, stamp, received.ancestry, theirs, true);
    if (merging && !held) NoteContentMerged(key, stamp, current);
    linesMerged = merging && !held &&
                  (here != theirs || ContentHoldsOwnBeyondOtherThan(key, current, stamp, received.ancestry, here));
    // Taken as it is, though it lacks the version here: that one's copy
    // merges it.
    if (!merging && !held)
      KeepLeftVersion(LeftVersion{ref, key, current, ContentAncestryFrom(key, current), here,
                                  ContentTakenFrom(key, current)},
                      stamp);
    NoteContentTakenFrom(key, stamp, received.from);
  } else {
    if (!typing) base = here;
    if (!base) base = ContentVersionBody(key, current);
    if (!base) base = StoredCaseBody(*record, body);
    ReplaceContentVersionBody(key, current, theirs);
  }
  // Neither copy's version known to the other: what both hold is the base,
  // so that nothing either typed goes.
  if (!base) base = CommonBody(here, theirs);
  BodyMerge merged = MergeBodies(*base, here, theirs, at.caret,
                                  received.ordered ? BothChanged::kLesserFirst : BothChanged::kTheirsFirst);
  // The cards that take the rest name the items of both versions: the
  // peer's slots are taken into a copy first, the record itself only once
  // the merge is taken.
  auto owner = std::make_unique<CaseRecord>(*record);
  TakeBodyParts(*owner, received);
  if (!KeepOverflowWithLockHeld(ref, *owner, merged, std::max(current, received.record.contentStamp))) {
    KeepLeftVersion(LeftVersion{ref, key, received.record.contentStamp, received.ancestry, theirs, received.from},
                    current);
    return false;
  }
  TakeBodyParts(*record, received);
  if (body) {
    WriteBody(*body, merged.text);
    SanitiseCaseBody(body);
  }
  if (merged.text == theirs && !linesMerged) {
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
    ReportCaseSave(saved, record);
    if (saved != kCaseOk) KeepUnsavedCaseWithLockHeld(ref, false);
  } else {
    // What this copy adds is a new version made from theirs, saved and
    // sent at once, so that every copy ends with both.
    SaveMadeHere(ref, card, key);
  }
  ShowLanded(card, static_cast<int32_t>(merged.caret));
  return true;
}

void MergeLeftVersion(const NodeRef& ref, uint64_t stamp, const ContentAncestry& ancestry, std::string_view theirs) {
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return;
  CriticalSectionGuard guard(g_caseStoreLock);
  const ContentHere at = ContentAt(ref, *record);
  NoteVersionHere(*record, at.body, at.text, at.typing);
  std::optional<std::string> base = ContentBaseFor(at.key, at.stamp, stamp, ancestry, at.text, theirs);
  if (!base) base = CommonBody(at.text, theirs);
  BodyMerge merged = MergeBodies(*base, at.text, theirs, at.caret, BothChanged::kLesserFirst);
  if (merged.text == at.text || !at.body) return;  // nothing of it is missing here
  if (!KeepOverflowWithLockHeld(ref, *record, merged, std::max(at.stamp, stamp))) return;
  NoteContentMerged(at.key, at.stamp, stamp);
  WriteBody(*at.body, merged.text);
  SanitiseCaseBody(at.body);
  SaveMadeHere(ref, at.card, at.key);
  ShowLanded(at.card, static_cast<int32_t>(merged.caret));
}
