// The tables of calls that a lower piece makes into a higher one list
// themselves here as the program starts, beside their definition, so that
// a check of the start-up walks every table there is and no list kept by
// hand can leave a new one out.
#pragma once

#include <functional>

// One field of a table: its name, and whether it is set.
using HookFieldVisit = std::function<void(const char* field, bool set)>;
// Every field of every listed table, with the table's name.
using HookTableVisit = std::function<void(const char* table, const char* field, bool set)>;

using HookTableWalk = void (*)(const void* table, const HookFieldVisit& visit);
using HookTableUnset = void (*)(void* table);
// A table walked only: UnsetListedHooks leaves it as it is.
bool ListHookTableWalk(const char* name, const void* table, HookTableWalk walk);
// A table walked, and unset by `unset(table)`.
bool ListHookTableWalk(const char* name, void* table, HookTableWalk walk, HookTableUnset unset);

// Lists a table under the name of its global; the table's own
// ForEachHook(table, visit) names its fields. Returns true, for a static
// beside the definition:
//   BoardHooks g_boardHooks;
//   const bool g_boardHooksListed = ListHookTable("g_boardHooks", g_boardHooks);
template <class Table>
bool ListHookTable(const char* name, Table& table) {
  return ListHookTableWalk(
      name, &table,
      [](const void* t, const HookFieldVisit& visit) { ForEachHook(*static_cast<const Table*>(t), visit); },
      [](void* t) { *static_cast<Table*>(t) = Table{}; });
}

// Visits the fields of every listed table, table by table in the order they
// were listed (which differs between builds).
void ForEachListedHook(const HookTableVisit& visit);

// Every listed table that can be unset back to unset, as it is before start-up sets it: a
// test fixture undoes whatever hooks its tests set, in every table, new
// ones included, with this one call.
void UnsetListedHooks();
