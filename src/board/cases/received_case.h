// The check every case record received from a peer passes before anything
// of it is stored: a record that names a status, picture slot, count or
// link target outside what a record can hold, or whose title runs past its
// field, is refused whole.
#pragma once

#include "storage/case_record.h"

bool ReceivedCaseIsSound(const CaseRecord& record);
