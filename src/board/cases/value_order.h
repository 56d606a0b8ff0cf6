// One order of a case's named values, and one outcome of their edits, for
// every copy of a collaborating workspace. Each value carries an id
// (CaseRecord::valueOrder): the list runs in the order of the ids, so a
// value a peer added at the same moment as one added here lands at the same
// place on both copies, and a peer's edit or delete finds its value by id
// though a delete here has moved it. Of two edits of one value made at
// once, every copy keeps the same (content_order.h's FieldChangeOrdersAfter).
// Values of records written before the ids have id 0: they order first, in
// their stored order, and changes about them go by index as before.
#pragma once

#include <cstdint>

#include "storage/case_record.h"

// Value `index`, just made here at the end of the list, gets its id: later
// than every id of the list, so that it stays last; no edit yet.
void GiveNewValueId(CaseRecord& record, int32_t index);

// Value `index` is edited here: its edit stamp moves on, as a field stamp
// does. Called as the change is made and before the record is saved.
void StampValueEdit(CaseRecord& record, int32_t index);

// The value below the count whose id is `id` (not 0), or -1.
int32_t FindValueById(const CaseRecord& record, uint64_t id);

// Inserts a peer's new value (name, value 0, a cleared stacked entry) with
// its id where the order puts it: before the first value with a greater
// id, or the same id and greater bytes. False, with nothing changed, when
// the record holds 30 values. The caller holds g_caseStoreLock and saves.
bool InsertNamedValue(CaseRecord& record, const char (&name)[16], uint64_t id);

// The sign of an edit's bytes (name, value, stacked entry) against value
// `index` here: for two edits with equal stamps, the greater is kept.
int CompareValueEdit(const CaseRecord& record, int32_t index, const char (&name)[16], int32_t value,
                     const OverlayValue& entry);
