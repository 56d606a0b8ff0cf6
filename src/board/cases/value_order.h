// One order of a case's named values, and one outcome of their edits, for
// every copy of a collaborating workspace. Each value carries an id
// (CaseRecord::valueOrder): the list runs in the order of the ids, so a
// value a peer added at the same moment as one added here lands at the same
// place on both copies, and a peer's edit or delete finds its value by id
// though a delete here has moved it. Of two edits of one value made at
// once, every copy keeps the same (content_order.h's FieldChangeOrdersAfter).
// A value's number and its name with its stacked entry are ordered apart,
// each by its own stamp: a value sync copies the names and entries alone,
// and must order against an edit crossing it without touching the number.
// Values of records written before the ids have id 0: they order first, in
// their stored order, and changes about them go by index as before.
#pragma once

#include <cstdint>

#include "storage/case_record.h"

// Value `index`, just made here at the end of the list, gets its id: later
// than every id of the list, so that it stays last; no edit yet. Ids made
// by this and NewValueId are made here (made_here.h).
void GiveNewValueId(CaseRecord& record, int32_t index);
// The id a value made here now would get: later than every id of the list.
uint64_t NewValueId(const CaseRecord& record);

// Value `index` is edited here: its number's stamp and its name's stamp
// move on to one stamp after both, as a field stamp does. Called as the
// change is made and before the record is saved.
void StampValueEdit(CaseRecord& record, int32_t index);

// The value below the count whose id is `id` (not 0), or -1.
int32_t FindValueById(const CaseRecord& record, uint64_t id);

// Inserts a peer's new value (name, value 0, a cleared stacked entry) with
// its id where the order puts it: before the first value with a greater
// id, or the same id and greater bytes. When the record holds 30 values the
// last one goes first (as a peer's delete of it would remove it) if the new
// value orders before it; else false, with nothing changed. The caller
// holds g_caseStoreLock and saves. A value made here that goes so is told
// to the user (made_here.h).
bool InsertNamedValue(CaseRecord& record, const char (&name)[16], uint64_t id);

// The sign of an edit's number against value `index` here, and of an
// edit's or a sync's name, then stacked entry: of two changes with equal
// stamps, the greater is kept.
int CompareValueNumber(const CaseRecord& record, int32_t index, int32_t value);
int CompareValueName(const CaseRecord& record, int32_t index, const char (&name)[16], const OverlayValue& entry);

// Value `index` takes the name and stacked entry of an edit or a value
// sync, stamped `stamp`, when that orders after the name's last change here
// (a change without a stamp, from a peer that sends none, always lands).
// The number and the id stay. Whether it landed.
bool LandValueName(CaseRecord& record, int32_t index, const char (&name)[16], const OverlayValue& entry,
                   uint64_t stamp);

// An older peer's value sync, repeated here, makes value `index` at the end
// of the list, where the case had none: its id is `sourceId`, the id of the
// value it copies, so that every copy repeating the sync gives the same id;
// when the list already holds that id (copied by an earlier sync), the next
// id it does not hold. The stamps start at none; the number stays.
void AdoptSyncedValue(CaseRecord& record, int32_t index, uint64_t sourceId);

// The values from `index` up to the count are cleared, as an older peer's
// value sync, repeated here, shortens the list: an edit or a delete of such
// a value that crosses the sync finds nothing on one copy and is cleared on
// the other, and a later sync lengthening the list finds the same there on
// both.
void ClearValuesFrom(CaseRecord& record, int32_t index);
