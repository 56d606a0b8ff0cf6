#include "platform/hook_tables.h"

#include <vector>

namespace {

struct ListedTable {
  const char* name;
  void* table;
  HookTableWalk walk;
  HookTableUnset unset;
};

// Filled while the globals of every piece are initialised, whatever their
// order, so it is made on first use.
std::vector<ListedTable>& Listed() {
  static std::vector<ListedTable> listed;
  return listed;
}

}  // namespace

bool ListHookTableWalk(const char* name, const void* table, HookTableWalk walk) {
  // Never written through: a table listed without an unset is left alone.
  Listed().push_back({name, const_cast<void*>(table), walk, nullptr});
  return true;
}

bool ListHookTableWalk(const char* name, void* table, HookTableWalk walk, HookTableUnset unset) {
  Listed().push_back({name, table, walk, unset});
  return true;
}

void ForEachListedHook(const HookTableVisit& visit) {
  for (const ListedTable& t : Listed())
    t.walk(t.table, [&](const char* field, bool set) { visit(t.name, field, set); });
}

void UnsetListedHooks() {
  for (const ListedTable& t : Listed())
    if (t.unset != nullptr) t.unset(t.table);
}
