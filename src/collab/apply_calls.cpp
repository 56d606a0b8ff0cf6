#include "collab/apply_calls.h"

ChangeApplierCalls g_applyCalls;
