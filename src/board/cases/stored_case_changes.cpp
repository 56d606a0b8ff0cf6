/*
 * Applies a peer's changes of form, zoom, markers, title and status to one case, plus a helper
 * that removes a named value. Each change takes g_caseStoreLock, refuses when no record is loaded
 * at the ref, and changes the shown card too only when CardFor finds it viewing this very record;
 * otherwise only the record changes. Every change that goes through ends with
 * SaveChangedRecordWithLockHeld while the lock is still held. RemoveNamedValue takes no lock and
 * saves nothing; its caller does both.
 */
#include "board/body/body_layout.h"
#include "board/cards/marker_boxes.h"
#include "board/cases/stored_case_changes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/cards/case_view.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/map_markers.h"
#include "board/cases/card_saves.h"
#include "board/cases/case_links.h"
#include "platform/gbk.h"
#include "platform/threads.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"

namespace {

// The zoom range and step; the stored zoom is a uint8_t, and 250 fits it.
inline constexpr int32_t kZoomMin = 10;
inline constexpr int32_t kZoomMax = 250;
inline constexpr int32_t kZoomStep = 5;
inline constexpr int32_t kZoomUnset = 100;  // a stored 0 reads as 100

// The shown card of the case when its record is the one in the grid.
CCaseView* CardFor(const NodeRef& ref, const CaseRecord* record) {
  // A shown card whose record is not the grid's record is left alone, so only the record changes.
  CCaseView* card = ShownCardOf(ref);
  return card && card->record == record ? card : nullptr;
}

// Redraws a card after its form changed between note and title.
void RebuildCardForm(CCaseView& card) {
  card.Resize(0, 0);
  card.RebuildFrame();
  LayoutCaseBody(card, 1);
  card.RenderPage(0);
}

// The record's form is set in both branches, and the record is saved even when the form did not
// change.
StoredChangeResult SetTextForm(const NodeRef& ref, uint16_t form) {
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kStoredChangeRefused;
  if (CCaseView* card = CardFor(ref, record)) {
    // The first button toggle mirrors the form: 1 for title, 0 for note.
    card->buttonToggles[0] = form == FORM_TITLE ? 1 : 0;
    record->form = form;
    if (form == FORM_TITLE)
      card->ApplyTitleForm();
    else
      card->ApplyNoteForm();
    RebuildCardForm(*card);
  } else {
    record->form = form;
  }
  SaveChangedRecordWithLockHeld(ref);
  return kStoredChangeOk;
}

}  // namespace

StoredChangeResult SetCaseNoteForm(const NodeRef& ref) { return SetTextForm(ref, FORM_NOTE); }
StoredChangeResult SetCaseTitleForm(const NodeRef& ref) { return SetTextForm(ref, FORM_TITLE); }

StoredChangeResult SetCasePhotoForm(int32_t slot, const NodeRef& ref) {
  // The slot range is checked before the lock is taken, so a bad slot costs no lookup.
  if (slot < 0 || slot >= kContentSlots) return kStoredChangeRefused;
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kStoredChangeRefused;
  // A case on a board that is not shown takes the same picture as a shown
  // card would, so that its copies agree once it is shown.
  if (CCaseView* card = CardFor(ref, record)) {
    // On a shown card, ShowImage makes the change; its failure refuses, and nothing is saved.
    if (card->ShowImage(slot, FORM_PHOTO) != kCaseViewOk) return kStoredChangeRefused;
  } else {
    // A case with no shown card takes the slot through ChoosePictureSlot; if that fails, the form
    // stays unchanged.
    if (!ChoosePictureSlot(*record, slot)) return kStoredChangeRefused;
    record->form = FORM_PHOTO;
  }
  SaveChangedRecordWithLockHeld(ref);
  return kStoredChangeOk;
}

StoredChangeResult SetCaseMapForm(int32_t slot, const NodeRef& ref) {
  if (slot < 0 || slot >= kContentSlots) return kStoredChangeRefused;
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kStoredChangeRefused;
  // Only a note or a photo becomes a map, shown or not (see above). A card
  // shown as a title while the board is zoomed out shows its new form when
  // the zoom comes back.
  const int32_t form = record->form & 3;
  // A title or map case answers Ok without saving anything.
  if (form != FORM_NOTE && form != FORM_PHOTO) return kStoredChangeOk;
  CCaseView* card = CardFor(ref, record);
  // A card with savedForm set goes by the record branch, so the record carries the map until the
  // card shows its form again.
  if (card && card->savedForm < 0) {
    if (card->ShowImage(slot, FORM_MAP) != kCaseViewOk) return kStoredChangeRefused;
    // A map form needs the card's marker boxes rebuilt for the new picture.
    RebuildCardMarkerBoxes(*card);
  } else {
    if (!ChoosePictureSlot(*record, slot)) return kStoredChangeRefused;
    record->form = FORM_MAP;
  }
  SaveChangedRecordWithLockHeld(ref);
  return kStoredChangeOk;
}

StoredChangeResult StepCaseImageZoom(int32_t direction, const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kStoredChangeRefused;
  // A stored 0 reads as 100.
  int32_t zoom = record->pictureZoom == 0 ? kZoomUnset : record->pictureZoom;
  if (direction < 0) {
    if (zoom <= kZoomMin) return kStoredChangeOk;
    zoom -= kZoomStep;
  } else {
    if (zoom >= kZoomMax) return kStoredChangeOk;
    zoom += kZoomStep;
  }
  // Only the lower bound is clamped: stepping down from 12 gives 7, which is stored as 10.
  record->pictureZoom = static_cast<uint8_t>(zoom < kZoomMin ? kZoomMin : zoom);
  // A shown card shows its current picture again at the new zoom.
  if (CCaseView* card = CardFor(ref, record)) card->ShowImage(record->pictureSlot, card->Form());
  SaveChangedRecordWithLockHeld(ref);
  return kStoredChangeOk;
}

bool IsPictureZoom(int32_t zoom) { return zoom >= kZoomMin && zoom <= kZoomMax; }

StoredChangeResult SetCaseImageZoom(int32_t zoom, const NodeRef& ref) {
  if (!IsPictureZoom(zoom)) return kStoredChangeRefused;
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kStoredChangeRefused;
  // Unset compares as 100, so setting 100 on a fresh record saves nothing.
  if ((record->pictureZoom == 0 ? kZoomUnset : record->pictureZoom) == zoom) return kStoredChangeOk;
  record->pictureZoom = static_cast<uint8_t>(zoom);
  if (CCaseView* card = CardFor(ref, record)) card->ShowImage(record->pictureSlot, card->Form());
  SaveChangedRecordWithLockHeld(ref);
  return kStoredChangeOk;
}

StoredChangeResult AddMapMarker(int32_t x, int32_t y, const NodeRef& ref, uint64_t id, int32_t nameIndex) {
  // Marker positions are 16-bit: a peer's value outside them is refused.
  if (x < 0 || y < 0 || x >= kAnchorNone || y >= kAnchorNone) return kStoredChangeRefused;
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kStoredChangeRefused;
  const uint16_t count = record->markerCount;
  // A full marker list answers Ok and changes nothing.
  if (count >= kMapMarkers) return kStoredChangeOk;
  // Markers added at once on two copies take one order (map_markers.h).
  const uint32_t at = MarkerInsertIndex(*record, count, id, x, y);
  // Markers and their ids from `at` move up one in step (count - at entries each), which frees
  // index `at` in both arrays.
  std::memmove(&record->markers[at + 1], &record->markers[at], sizeof(MapMarker) * (count - at));
  std::memmove(&record->markerIds[at + 1], &record->markerIds[at], sizeof(uint64_t) * (count - at));
  MapMarker& marker = record->markers[at];
  std::memset(&marker, 0, sizeof marker);
  const bool named = nameIndex >= 0 && nameIndex < kMapMarkers;
  // Without a valid nameIndex, the name takes the old count: with 3 markers it is "map_3".
  std::snprintf(marker.name, sizeof marker.name, "map_%d", named ? nameIndex : count);
  marker.x = static_cast<uint16_t>(x);
  marker.y = static_cast<uint16_t>(y);
  record->markerIds[at] = id;
  record->markerCount = static_cast<uint16_t>(count + 1);
  // The card's hit boxes get a square of kMarkerReach around the point at the same index, capped
  // to their count, and only while they have room.
  if (CCaseView* card = CardFor(ref, record); card && card->markerBoxCount < kMapMarkers) {
    const uint32_t box = std::min<uint32_t>(at, card->markerBoxCount);
    std::memmove(&card->markerBoxes[box + 1], &card->markerBoxes[box],
                 sizeof card->markerBoxes[0] * (card->markerBoxCount - box));
    card->markerBoxes[box] = MapMarkerBox{x - kMarkerReach, y - kMarkerReach, x + kMarkerReach, y + kMarkerReach};
    ++card->markerBoxCount;
  }
  SaveChangedRecordWithLockHeld(ref);
  return kStoredChangeOk;
}

StoredChangeResult RenameCase(std::string_view title, const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kStoredChangeRefused;
  char field[sizeof record->title];
  // The title is cut at its first NUL before GbkCopyToField fits it to the field, and the
  // comparison is made on the fitted field.
  GbkCopyToField(field, sizeof field, title.substr(0, title.find('\0')));
  if (std::strncmp(field, record->title, sizeof field) == 0) return kStoredChangeOk;
  std::memcpy(record->title, field, sizeof field);
  if (CCaseView* card = CardFor(ref, record)) {
    card->MeasureTitle();
    // A card in title form is moved by (0, 0) so that it is placed again by its newly measured
    // title.
    if (card->Form() == FORM_TITLE) card->MoveByTitle(0, 0);
  }
  SaveChangedRecordWithLockHeld(ref);
  return kStoredChangeOk;
}

StoredChangeResult SetCaseStatus(int32_t status, const NodeRef& ref, int32_t date) {
  // The status range is checked before the lock; a date of 0 or below keeps the stored date.
  if (status < STATUS_NONE || status > STATUS_WARNING) return kStoredChangeRefused;
  CriticalSectionGuard guard(g_caseStoreLock);
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kStoredChangeRefused;
  record->status = static_cast<uint8_t>(status);
  if (date > 0) record->statusChangeDate = date;
  SaveChangedRecordWithLockHeld(ref);
  return kStoredChangeOk;
}

void RemoveNamedValue(CaseRecord& record, int32_t index) {
  // The count is capped at kNamedValues, so a corrupt count cannot move entries past the arrays;
  // an index outside the count does nothing.
  const int32_t count = CapAt<int32_t>(record.valueCount, kNamedValues);
  if (index < 0 || index >= count) return;
  // Five parallel arrays move together. For example, with count 4 and index 1, entries 2 and 3
  // move to 1 and 2, entry 3 is cleared, and the count becomes 3.
  const size_t later = static_cast<size_t>(count - 1 - index);
  std::memmove(record.valueNames[index], record.valueNames[index + 1], later * sizeof record.valueNames[0]);
  std::memmove(&record.values[index], &record.values[index + 1], later * sizeof record.values[0]);
  std::memmove(&record.overlayValues[index], &record.overlayValues[index + 1],
               later * sizeof record.overlayValues[0]);
  std::memmove(&record.valueOrder[index], &record.valueOrder[index + 1], later * sizeof record.valueOrder[0]);
  std::memmove(&record.valueNameStamps[index], &record.valueNameStamps[index + 1],
               later * sizeof record.valueNameStamps[0]);
  std::memset(record.valueNames[count - 1], 0, sizeof record.valueNames[0]);
  record.values[count - 1] = 0;
  std::memset(&record.overlayValues[count - 1], 0, sizeof record.overlayValues[0]);
  record.valueOrder[count - 1] = NamedValueOrder{};
  record.valueNameStamps[count - 1] = 0;
  record.valueCount = static_cast<uint16_t>(count - 1);
}
