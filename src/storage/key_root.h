// The key lists of "root.problem" and "root.sentry": a count and the keys of
// the objects in list order, the root file replaced whole on every change.
// A change reaches memory only once the file holds it, so memory and file
// never list different objects.
#pragma once

#include <cstdint>
#include <string_view>

#include "storage/entry_list.h"
#include "storage/object_key.h"
#include "storage/store_file.h"

// Lists key after the others. False when the root could not be written; the
// root is then as it was, in memory and in the file.
template <class Root>
bool ListKeyInRoot(Root& root, const ObjectKey& key, FileHandle* kept, std::string_view path) {
  Root after = root;
  after.keys[after.count] = key;
  after.count += 1;
  if (!ReplaceKeptFile(kept, path, &after, sizeof after)) return false;
  root = after;
  return true;
}

// Removes key `index` of the first `count` (the count in use, within the
// list's room). False when the root could not be written, as above.
template <class Root>
bool UnlistKeyInRoot(Root& root, uint32_t count, uint32_t index, FileHandle* kept,
                     std::string_view path) {
  Root after = root;
  RemoveEntryAt(after.keys, count, index);
  after.count = count - 1;
  if (!ReplaceKeptFile(kept, path, &after, sizeof after)) return false;
  root = after;
  return true;
}
