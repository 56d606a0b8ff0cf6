/*
 * Defines the applier's hook table and registers it by name.
 */
#include "collab/apply_calls.h"

#include "platform/hook_tables.h"

ChangeApplierCalls g_applyCalls;
[[maybe_unused]] static const bool g_applyCallsListed = ListHookTable("g_applyCalls", g_applyCalls);
