/*
 * Keeps each case record's links in four parallel arrays (keys, targets, anchors, attributes),
 * indexed together and counted by linkCount. Each link is named by a code, kLinkCode plus its
 * index, and LinkIndex maps a code back to an index, rejecting any code out of range. LinkCases
 * adds or toggles a link under g_caseStoreLock, places it by id through LinkInsertIndex, and
 * copies the new entry into the shown card's own list. Removals go through RemoveLinkOf, which
 * uses the card when it shows that very record. Every changed record is saved with the lock still
 * held.
 */
#include "board/cases/case_links.h"

#include <algorithm>
#include <cstring>

#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/map_markers.h"
#include "board/cases/card_saves.h"
#include "board/cases/content_order.h"
#include "board/cases/made_here.h"
#include "board/state/shown_board.h"
#include "platform/gbk.h"
#include "platform/threads.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/entry_list.h"

namespace {

// The record's link count read through CapAt with kLinkSlots, the count every loop here uses to
// index the arrays.
uint32_t LinkCount(const CaseRecord& record) { return CapAt<uint32_t>(record.linkCount, kLinkSlots); }

// Index of a link code, or -1 when the code names no link of the record.
int32_t LinkIndex(const CaseRecord& record, int32_t code) {
  // The quotient must be 1: code kLinkCode + 3 gives index 3, while a code below kLinkCode or at 2
  // * kLinkCode or above gives -1. An index at or past the count also gives -1.
  if (code / kLinkCode != 1) return -1;
  const int32_t i = code % kLinkCode;
  return i < static_cast<int32_t>(LinkCount(record)) ? i : -1;
}

}  // namespace

bool SameCaseKey(const ObjectKey& a, const ObjectKey& b) {
  // Only the time key and serial are compared, so the anchorKind and tag that NewLinkEntry
  // rewrites in a link's key copy never stop that copy from matching its case.
  return ObjectTimeKey(a) == ObjectTimeKey(b) && a.serial == b.serial;
}

int32_t FindLink(const CaseRecord* record, const ObjectKey& target) {
  if (!record) return -1;
  const uint32_t count = LinkCount(*record);
  // The first match wins, so FindLink never reports a second link to the same case.
  for (uint32_t i = 0; i < count; ++i)
    if (SameCaseKey(record->links.keys[i], target)) return kLinkCode + static_cast<int32_t>(i);
  return -1;
}

int RemoveLink(CaseRecord* record, int32_t code) {
  if (!record) return -1;
  const int32_t index = LinkIndex(*record, code);
  if (index < 0) return -1;
  const uint32_t i = static_cast<uint32_t>(index);
  const uint32_t count = LinkCount(*record);
  // The same index is removed from each array with the same count, which keeps the four arrays
  // aligned entry for entry.
  RemoveEntryAt(record->links.keys, count, i);
  RemoveEntryAt(record->links.targets, count, i);
  RemoveEntryAt(record->links.anchors, count, i);
  RemoveEntryAt(record->links.attributes, count, i);
  // LinkIndex accepted the index only below count, so count is at least 1 here.
  record->linkCount = count - 1;
  return 0;
}

int32_t FindAnchoredLink(const CaseRecord* record, const ObjectKey& target, int32_t x, int32_t y) {
  if (!record) return -1;
  const uint32_t count = LinkCount(*record);
  for (uint32_t i = 0; i < count; ++i) {
    const LinkAnchor& anchor = record->links.anchors[i];
    if (SameCaseKey(record->links.keys[i], target) && anchor.x == x && anchor.y == y)
      return kLinkCode + static_cast<int32_t>(i);
  }
  return -1;
}

int32_t SetLinkTarget(CaseRecord* record, int32_t code, const NodeRef& ref) {
  if (!record) return 0;
  const int32_t i = LinkIndex(*record, code);
  if (i < 0) return 0;
  NodeRef& target = record->links.targets[i];
  // Compares frame, board and slot only; the kind field plays no part.
  if (target.frame == ref.frame && target.board == ref.board && target.slot == ref.slot) return -1;
  target = ref;
  return 0;
}

CCaseView* ShownCardOf(const NodeRef& ref) {
  if (ref.kind != kNodeCase || !IsShownBoard(ref.frame, ref.board)) return nullptr;
  // The slot is bounds-checked before it indexes g_caseViews.
  if (ref.slot < 0 || ref.slot >= kCaseSlots) return nullptr;
  return g_caseViews[ref.slot];
}

void RemoveLinkOf(const NodeRef& ref, CaseRecord* record, int32_t code) {
  CCaseView* card = ShownCardOf(ref);
  // The card is used only when it shows this very record. Otherwise the record is changed
  // directly, and the card is left alone.
  if (card && card->record == record)
    card->RemoveLink(code);
  else
    RemoveLink(record, code);
}

uint64_t NewLinkId(const NodeRef& a, const NodeRef& b) {
  // The lock is held while both records' ids are read, so neither list changes during the scan.
  CriticalSectionGuard guard(g_caseStoreLock);
  uint64_t greatest = 0;
  for (const NodeRef& ref : {a, b})
    if (const CaseRecord* record = GetCaseRecord(ref))
      for (uint32_t i = 0; i < LinkCount(*record); ++i) {
        const uint64_t id = record->links.anchors[i].linkId;
        greatest = std::max(greatest, id);
      }
  // NextCaseStamp is given the greatest link id found on either case, or 0 when neither has links
  // or is loaded.
  const uint64_t id = NextCaseStamp(greatest);
  NoteMadeHere(id);
  return id;
}

uint32_t LinkInsertIndex(const CaseRecord& record, uint32_t count, uint64_t id, const ObjectKey& key) {
  // A link without an id always appends.
  if (id == 0) return count;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t other = record.links.anchors[i].linkId;
    // Finds the first link that orders after the new one. With ids 5, 7 and 9 and a new id 8, the
    // result is 2. For equal ids, memcmp over the whole key decides, so two copies holding the
    // same links order them the same way.
    if (other > id || (other == id && std::memcmp(&record.links.keys[i], &key, sizeof key) > 0)) return i;
  }
  return count;
}

namespace {

// Opens a gap at `at` in each of the four arrays of the first `count` links.
void OpenLinkGap(CaseLinkArrays& links, uint32_t count, uint32_t at) {
  // Needs at <= count, and count below kLinkSlots so the shifted last entry still fits; LinkCases
  // checks this before calling.
  const uint32_t moved = count - at;
  std::memmove(&links.keys[at + 1], &links.keys[at], sizeof links.keys[0] * moved);
  std::memmove(&links.targets[at + 1], &links.targets[at], sizeof links.targets[0] * moved);
  std::memmove(&links.anchors[at + 1], &links.anchors[at], sizeof links.anchors[0] * moved);
  std::memmove(&links.attributes[at + 1], &links.attributes[at], sizeof links.attributes[0] * moved);
  // The new slot's attributes are zeroed here, since LinkCases writes only the key, target and
  // anchor.
  std::memset(&links.attributes[at], 0, sizeof links.attributes[0]);
}

// The key copy and anchor of the new link a -> b that LinkCases makes. A
// link to a map card (b) or from one (anchorKind 3) is anchored at the
// marker under the point, on whichever board the cases lie: a peer's link
// lands here as it did on the copy that showed the board.
void NewLinkEntry(uint8_t tag, uint8_t anchorKind, const CaseRecord& ra, const CaseRecord& rb, LinkAnchorPoint point,
                  uint64_t linkId, ObjectKey& key, LinkAnchor& anchor) {
  // Only the low two bits of form tell whether b is a map card.
  const bool toMap = (rb.form & 3) == FORM_MAP;
  // A marker anchor from a is honoured only when b is not itself a map, so a link to a map is
  // anchored on b.
  const bool fromMap = !toMap && anchorKind == kAnchorMarker;
  key = rb.ownKey;
  key.anchorKind = kAnchorPlain;
  // The low byte is replaced by tag and the high byte is kept: a key tag of 0x1203 with tag 5
  // becomes 0x1205.
  key.tag = static_cast<uint16_t>((key.tag & 0xFF00) | tag);
  anchor = LinkAnchor{};
  anchor.x = kAnchorNone;
  anchor.y = kAnchorNone;
  if (toMap || fromMap) {
    const CaseRecord& map = toMap ? rb : ra;
    const int32_t m = HitMarkerAt(map, point.x, point.y);
    // No marker under the point: a plain link rather than a marker that
    // is not there.
    if (m >= 0) {
      key.anchorKind = kAnchorMarker;
      anchor.x = map.markers[m].x;
      anchor.y = map.markers[m].y;
    }
  }
  anchor.linkId = linkId;
}

}  // namespace

LinkResult LinkCases(int32_t mode, uint8_t tag, uint8_t anchorKind, const NodeRef& a,
                     const NodeRef& b, LinkAnchorPoint point, uint64_t linkId) {
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* ra = GetCaseRecord(a);
  CaseRecord* rb = GetCaseRecord(b);
  if (!ra || !rb) return kLinkRefused;
  // Both cases were checked as loaded first, so any mode other than 1 returns kLinkOk without
  // changing anything.
  if (mode != 1) return kLinkOk;
  const int32_t found = FindLink(ra, rb->ownKey);
  const uint32_t count = LinkCount(*ra);
  // An existing link to b means this call toggles it off.
  if (found >= 0) {
    RemoveLinkOf(a, ra, found);
  } else if (count < kLinkSlots) {
    ObjectKey key;
    LinkAnchor anchor;
    NewLinkEntry(tag, anchorKind, *ra, *rb, point, linkId, key, anchor);
    const uint32_t at = LinkInsertIndex(*ra, count, linkId, key);
    // The card's list is updated only when it has room. The position is clamped to the card's own
    // count, so an insert index beyond the card's entries appends there.
    if (CCaseView* card = ShownCardOf(a); card && card->record == ra && card->links.count < kLinkSlots) {
      const int32_t shown = std::min<int32_t>(static_cast<int32_t>(at), card->links.count);
      const size_t moved = static_cast<size_t>(card->links.count - shown);
      std::memmove(&card->links.timeKeys[shown + 1], &card->links.timeKeys[shown], sizeof card->links.timeKeys[0] * moved);
      std::memmove(&card->links.targets[shown + 1], &card->links.targets[shown], sizeof card->links.targets[0] * moved);
      card->links.timeKeys[shown] = ObjectTimeKey(key);
      card->links.targets[shown] = b;
      ++card->links.count;
      card->RenderPage(0);
    }
    // The record takes the entry at the same index LinkInsertIndex chose, with its gap opened
    // after the card copy.
    OpenLinkGap(ra->links, count, at);
    ra->links.keys[at] = key;
    ra->links.targets[at] = b;
    ra->links.anchors[at] = anchor;
    ra->linkCount = count + 1;
  } else {
    return kLinkOk;  // full: refused without a save
  }
  // Reached only after a link was removed or added; the refusals above return without saving.
  SaveChangedRecordWithLockHeld(a);
  return kLinkOk;
}

bool NewLinkOrdersBeforeLast(uint8_t tag, uint8_t anchorKind, const NodeRef& a, const NodeRef& b,
                             LinkAnchorPoint point, uint64_t linkId) {
  // A link without an id appends, so it can never order before the last link.
  if (linkId == 0) return false;
  CriticalSectionGuard guard(g_caseStoreLock);
  const CaseRecord* ra = GetCaseRecord(a);
  const CaseRecord* rb = GetCaseRecord(b);
  if (!ra || !rb || LinkCount(*ra) == 0) return false;
  ObjectKey key;
  LinkAnchor anchor;
  NewLinkEntry(tag, anchorKind, *ra, *rb, point, linkId, key, anchor);
  const uint32_t count = LinkCount(*ra);
  // An index below count means at least one existing link, including the last, would follow the
  // new one.
  return LinkInsertIndex(*ra, count, linkId, key) < count;
}

void RemoveLastLinkPair(const NodeRef& a) {
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* ra = GetCaseRecord(a);
  if (!ra || LinkCount(*ra) == 0) return;
  // LinkCount was checked as nonzero above, so this index cannot underflow.
  const uint32_t last = LinkCount(*ra) - 1;
  const ObjectKey key = ra->links.keys[last];
  const NodeRef b = ra->links.targets[last];
  const CaseRecord* linked = GetCaseRecord(b);
  // Called while the last entry and its id are still in the record.
  TellIfMadeHereLeaves(ra->links.anchors[last].linkId, *ra, ListElement::kLink,
                       linked ? FieldText(linked->title, sizeof linked->title) : std::string_view{});
  RemoveLinkOf(a, ra, kLinkCode + static_cast<int32_t>(last));
  SaveChangedRecordWithLockHeld(a);
  CaseRecord* rb = GetCaseRecord(b);
  // The back link is removed only when b's slot still holds the case the removed key names, since
  // a slot can hold another case by then.
  if (!rb || !SameCaseKey(rb->ownKey, key)) return;
  const int32_t back = FindLink(rb, ra->ownKey);
  if (back < 0) return;
  RemoveLinkOf(b, rb, back);
  SaveChangedRecordWithLockHeld(b);
}

LinkResult UnlinkAllFrom(const NodeRef& x) {
  CriticalSectionGuard guard(g_caseStoreLock);
  const CaseRecord* rx = GetCaseRecord(x);
  if (!rx || LinkCount(*rx) == 0) return kLinkRefused;
  const uint32_t count = LinkCount(*rx);
  for (uint32_t i = 0; i < count; ++i) {
    const NodeRef t = rx->links.targets[i];
    CaseRecord* rt = GetCaseRecord(t);
    // FindLink gives -1 for a null record, so targets that are not loaded are skipped.
    const int32_t back = FindLink(rt, rx->ownKey);
    if (back < 0) continue;
    RemoveLinkOf(t, rt, back);
    SaveChangedRecordWithLockHeld(t);
  }
  return kLinkOk;
}
