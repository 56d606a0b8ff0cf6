// Moving a date stamp (ObjectKey layout) by whole days.
#pragma once

#include "storage/object_key.h"

// 31, 30, 29 or 28 for the stamp's month (Gregorian leap years); 0 for a
// month outside 1..12.
int DaysInMonthOfStamp(const ObjectKey& stamp);

// The stamp moved back (direction -1) or forward (+1) by `days` days; only
// year, month and day change. A stamp whose month or day is not a real date
// is returned unchanged, and so is a negative day count.
ObjectKey ShiftDateKey(int direction, int days, const ObjectKey& stamp);
