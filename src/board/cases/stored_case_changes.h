// Changes to a case's form, picture zoom, map markers, title and status as
// a peer sends them: the case may be a card of the shown board (card and
// record change) or a stored case elsewhere (only the record). Each saves
// the record at once and queues nothing; the cards' own buttons queue the
// events.
#pragma once

#include <cstdint>
#include <string_view>

#include "storage/case_record.h"
#include "storage/node_ref.h"

enum StoredChangeResult : int32_t {
  kStoredChangeOk = 0,
  kStoredChangeRefused = -1,  // no loaded case there, or an argument a record cannot hold
};

StoredChangeResult SetCaseNoteForm(const NodeRef& ref);
StoredChangeResult SetCaseTitleForm(const NodeRef& ref);
// The case shows image `slot` as a photo: a shown card at once, elsewhere
// the record alone (ChoosePictureSlot), so that every copy holds the same
// picture. Refused, with nothing changed, when the slot holds no image.
StoredChangeResult SetCasePhotoForm(int32_t slot, const NodeRef& ref);
// A note or photo case becomes a map of image `slot` in the same way; a
// title or map case stays as it is.
StoredChangeResult SetCaseMapForm(int32_t slot, const NodeRef& ref);
// One zoom step of 5 (negative direction: smaller) within 10..250; at a
// bound nothing changes and nothing is saved.
StoredChangeResult StepCaseImageZoom(int32_t direction, const NodeRef& ref);
// Sets a zoom a peer's change led to (10..250) on the picture the case
// shows, whichever it is: zoom changes land by their order alone, so that
// a picture change crossing them leaves every copy with the same zoom. An
// equal zoom saves nothing.
StoredChangeResult SetCaseImageZoom(int32_t zoom, const NodeRef& ref);
// A zoom a picture may have: 10..250.
bool IsPictureZoom(int32_t zoom);
// Adds marker "map_<old count>" at (x, y); at 50 markers nothing changes.
// A marker with an id (0: none) goes where its id orders it among the
// others (MarkerInsertIndex) and is named by `nameIndex`, the count where
// it was made, when one is given; without, it appends.
StoredChangeResult AddMapMarker(int32_t x, int32_t y, const NodeRef& ref, uint64_t id = 0,
                                int32_t nameIndex = -1);
// An equal title changes and saves nothing. The title is cut to its field
// on a character boundary.
StoredChangeResult RenameCase(std::string_view title, const NodeRef& ref);
// Status 0..3 only. A date (YYYYMMDD, above 0) is the day the status was
// changed, on the copy that changed it; 0 leaves the record's date.
StoredChangeResult SetCaseStatus(int32_t status, const NodeRef& ref, int32_t date = 0);

// Removes named value `index` (below the record's count) from the record,
// with its id and edit stamp: the later values move up one, the freed last
// entry is cleared and the count drops by one. The caller holds g_caseStoreLock and saves.
void RemoveNamedValue(CaseRecord& record, int32_t index);
