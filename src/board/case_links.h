// Removing one link from a case's four parallel link arrays.
#pragma once

#include <cstdint>

#include "storage/case_record.h"

// For code 10000 + i removes link i: every array shifts down from i + 1,
// the freed last entries are cleared and the count drops by one. 0; -1 for
// a code that names no link of the record (nothing changes).
int RemoveLink(CaseRecord* record, int32_t code);
