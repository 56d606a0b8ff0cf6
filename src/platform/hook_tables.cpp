#include "platform/hook_tables.h"

#include <vector>

namespace {

struct ListedTable {
  const char* name;
  const void* table;
  HookTableWalk walk;
};

// Filled while the globals of every piece are initialised, whatever their
// order, so it is made on first use.
std::vector<ListedTable>& Listed() {
  static std::vector<ListedTable> listed;
  return listed;
}

}  // namespace

bool ListHookTableWalk(const char* name, const void* table, HookTableWalk walk) {
  Listed().push_back({name, table, walk});
  return true;
}

void ForEachListedHook(const HookTableVisit& visit) {
  for (const ListedTable& t : Listed())
    t.walk(t.table, [&](const char* field, bool set) { visit(t.name, field, set); });
}
