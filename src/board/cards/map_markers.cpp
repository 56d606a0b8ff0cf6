/*
 * Finds, numbers, orders and deletes a map case's markers, and removes the links anchored at a
 * deleted marker. Hits and deletions record the marker's position and map key in g_markerPick; the
 * link-removal entry points later read it to find links anchored there on a board. Each public
 * entry point holds g_caseStoreLock for the whole change. A deletion removes the anchored links
 * first, then shifts markers and ids together and saves the case.
 */
#include "board/cards/map_markers.h"

#include <algorithm>
#include <cstring>

#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cases/card_saves.h"
#include "board/cases/case_links.h"
#include "board/cases/content_order.h"
#include "board/cases/made_here.h"
#include "board/state/shown_board.h"
#include "platform/gbk.h"
#include "platform/threads.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/entry_list.h"
#include "storage/frame_board.h"

MarkerPick g_markerPick;

void ForgetMarkerPick() { g_markerPick = MarkerPick{}; }

// A square reach around the marker: x must fall in [mx - kMarkerReach, mx + kMarkerReach), and y
// likewise.
bool NearMarker(int32_t mx, int32_t my, int32_t x, int32_t y) {
  return mx - kMarkerReach <= x && x < mx + kMarkerReach && my - kMarkerReach <= y &&
         y < my + kMarkerReach;
}

// When several markers are near, the first in stored order wins, and it is recorded in
// g_markerPick.
int32_t HitMarkerAt(const CaseRecord& record, int32_t x, int32_t y) {
  const int32_t count = CapAt<int32_t>(record.markerCount, kMapMarkers);
  for (int32_t m = 0; m < count; ++m) {
    const MapMarker& marker = record.markers[m];
    if (!NearMarker(marker.x, marker.y, x, y)) continue;
    g_markerPick.x = marker.x;
    g_markerPick.y = marker.y;
    g_markerPick.mapKey = record.ownKey;
    return m;
  }
  return -1;
}

// The id comes from the greatest existing id through NextCaseStamp, and is noted as made here.
uint64_t NewMarkerId(const CaseRecord& record) {
  const int32_t count = CapAt<int32_t>(record.markerCount, kMapMarkers);
  uint64_t greatest = 0;
  for (int32_t m = 0; m < count; ++m) greatest = std::max(greatest, record.markerIds[m]);
  const uint64_t id = NextCaseStamp(greatest);
  NoteMadeHere(id);
  return id;
}

// Markers are ordered by id, then by point, with x in the high 32 bits. For example, inserting id
// 7 among ids 5 and 9 gives index 1. Id 0 always goes last.
uint32_t MarkerInsertIndex(const CaseRecord& record, uint32_t count, uint64_t id, int32_t x, int32_t y) {
  if (id == 0) return count;
  const auto point = [](int32_t px, int32_t py) { return (static_cast<int64_t>(px) << 32) | static_cast<uint32_t>(py); };
  for (uint32_t m = 0; m < count; ++m) {
    const uint64_t other = record.markerIds[m];
    if (other > id || (other == id && point(record.markers[m].x, record.markers[m].y) > point(x, y))) return m;
  }
  return count;
}

int32_t FindMarkerById(const CaseRecord& record, uint64_t id) {
  const int32_t count = CapAt<int32_t>(record.markerCount, kMapMarkers);
  // Id 0 never matches.
  for (int32_t m = 0; id != 0 && m < count; ++m)
    if (record.markerIds[m] == id) return m;
  return -1;
}

namespace {

// Every case a marker's deletion changed is told to the assessments, as
// each editor does after changing a case's links.
void TellAssessments(const NodeRef& ref) {
  if (g_caseViewHooks.caseChanged) g_caseViewHooks.caseChanged(ref);
}

// Returns the first link anchored near marker m, as a kLinkCode + index code that the RemoveLink
// functions take, and records its key in the pick.
int32_t FindMarkerLinkIn(const CaseRecord& record, int32_t m) {
  if (m < 0 || m >= CapAt<int32_t>(record.markerCount, kMapMarkers)) return -1;
  const MapMarker& marker = record.markers[m];
  const int32_t count = static_cast<int32_t>(CapAt<uint32_t>(record.linkCount, kLinkSlots));
  for (int32_t i = 0; i < count; ++i) {
    const LinkAnchor& anchor = record.links.anchors[i];
    if (!NearMarker(marker.x, marker.y, anchor.x, anchor.y)) continue;
    g_markerPick.removedLinkKey = record.links.keys[i];
    return kLinkCode + i;
  }
  return -1;
}

// Removes marker m with its anchored links from the record (and from the
// card when one is given), then saves the case.
void RemoveMarkerWithLinks(CaseRecord* record, CCaseView* card, const NodeRef& ref, int32_t m) {
  // Each pass removes one link and rescans, since removal shifts the indices. At most
  // kMarkerLinkPasses links go.
  for (int pass = 0; pass < kMarkerLinkPasses; ++pass) {
    const int32_t code = FindMarkerLinkIn(*record, m);
    if (code < 0) break;
    if (card)
      card->RemoveLink(code);
    else
      RemoveLink(record, code);
  }
  const uint32_t count = CapAt<uint32_t>(record->markerCount, kMapMarkers);
  // The same count and index are used for markers and ids, so they stay paired.
  RemoveEntryAt(record->markers, count, static_cast<uint32_t>(m));
  RemoveEntryAt(record->markerIds, count, static_cast<uint32_t>(m));
  // m came from a hit or id search, so count is at least 1 here.
  record->markerCount = static_cast<uint16_t>(count - 1);
  // The card's marker boxes shift only when they hold index m.
  if (card && m < card->markerBoxCount) {
    RemoveEntryAt(card->markerBoxes, card->markerBoxCount, static_cast<uint32_t>(m));
    --card->markerBoxCount;
  }
  SaveChangedRecordWithLockHeld(ref);
  TellAssessments(ref);
}

}  // namespace

MarkerResult DeleteMapMarkerAt(int32_t x, int32_t y, const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kMarkerNone;
  const int32_t m = HitMarkerAt(*record, x, y);
  if (m < 0) return kMarkerNone;
  // A shown card mirrors the links, so it removes them when it is there.
  CCaseView* card = ShownCardOf(ref);
  // The card is used only when it shows this very record.
  RemoveMarkerWithLinks(record, card && card->record == record ? card : nullptr, ref, m);
  return kMarkerOk;
}

MarkerResult DeleteShownMapMarker(int32_t x, int32_t y, const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  CCaseView* card = ShownCardOf(ref);
  // Unlike DeleteMapMarkerAt, this works only through a shown card's record.
  if (!card || !card->record) return kMarkerNone;
  const int32_t m = HitMarkerAt(*card->record, x, y);
  if (m < 0) return kMarkerNone;
  RemoveMarkerWithLinks(card->record, card, ref, m);
  return kMarkerOk;
}

namespace {

// Deletes marker m as a peer's delete names it, picked as a hit would be.
void DeletePickedMarker(CaseRecord* record, const NodeRef& ref, int32_t m) {
  // The pick is set as HitMarkerAt would set it, so a later board-wide link removal finds the
  // links anchored here.
  g_markerPick.x = record->markers[m].x;
  g_markerPick.y = record->markers[m].y;
  g_markerPick.mapKey = record->ownKey;
  CCaseView* card = ShownCardOf(ref);
  RemoveMarkerWithLinks(record, card && card->record == record ? card : nullptr, ref, m);
}

}  // namespace

MarkerResult DeleteMapMarkerById(uint64_t id, const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kMarkerNone;
  const int32_t m = FindMarkerById(*record, id);
  if (m < 0) return kMarkerNone;
  DeletePickedMarker(record, ref, m);
  return kMarkerOk;
}

MarkerResult MakeRoomForMarker(uint64_t id, int32_t x, int32_t y, const NodeRef& ref) {
  // A point no marker can have is refused by the add: nothing may go for it.
  if (id == 0 || x < 0 || y < 0 || x >= kAnchorNone || y >= kAnchorNone) return kMarkerNone;
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(ref);
  // Only a full record makes room; otherwise nothing is removed.
  if (!record || record->markerCount < kMapMarkers) return kMarkerNone;
  const int32_t last = kMapMarkers - 1;
  // If the new marker would sort after every stored one, it does not fit and nothing goes.
  // Otherwise the last marker in order makes room.
  if (MarkerInsertIndex(*record, kMapMarkers, id, x, y) > static_cast<uint32_t>(last)) return kMarkerNone;
  TellIfMadeHereLeaves(record->markerIds[last], *record, ListElement::kMarker,
                       FieldText(record->markers[last].name, sizeof record->markers[last].name));
  DeletePickedMarker(record, ref, last);
  return kMarkerOk;
}

namespace {

// Removes every link of the case at `ref` to the picked map case anchored
// exactly at the picked marker; saves the case when any went.
void RemovePickedLinks(const MarkerPick& pick, const NodeRef& ref) {
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return;
  bool removed = false;
  // Repeats until no anchored link is left, since each removal shifts the codes.
  for (;;) {
    const int32_t code = FindAnchoredLink(record, pick.mapKey, pick.x, pick.y);
    if (code < 0) break;
    RemoveLinkOf(ref, record, code);
    removed = true;
  }
  if (!removed) return;
  // The case is saved once, after all its removals.
  SaveChangedRecordLocked(ref);
  TellAssessments(ref);
}

void RemovePickedLinksOnBoard(const MarkerPick& pick, int32_t frame, int32_t board) {
  const BoardRecord* boardRecord = GetBoardRecord(frame, board);
  if (!boardRecord) return;
  // The board's case count is capped at kCaseSlots.
  const int32_t count = CapAt<int32_t>(static_cast<int32_t>(boardRecord->caseCount), kCaseSlots);
  for (int32_t i = 0; i < count; ++i) RemovePickedLinks(pick, NodeRef{kNodeCase, frame, board, i});
}

}  // namespace

MarkerResult RemoveMarkerLinksOnShownBoard(const MarkerPick& pick) {
  CriticalSectionGuard guard(g_caseStoreLock);
  // Uses the given pick on the current frame's shown board.
  RemovePickedLinksOnBoard(pick, g_currentFrame, ShownBoard());
  return kMarkerOk;
}

MarkerResult RemoveMarkerLinksOnBoard(const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  // Uses the global pick with ref's frame and board; ref's case index is not used.
  RemovePickedLinksOnBoard(g_markerPick, ref.frame, ref.board);
  return kMarkerOk;
}
