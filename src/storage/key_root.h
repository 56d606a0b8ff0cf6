// The key lists of "root.problem" and "root.sentry": a count and the keys of
// the objects in list order, rewritten whole through the root's open stream.
// A change reaches memory only once the file holds it, so memory and file
// never list different objects.
#pragma once

#include <cstdint>
#include <cstdio>

#include "storage/entry_list.h"
#include "storage/object_key.h"
#include "storage/store_file.h"

// Lists key after the others. False when the root could not be written; the
// root is then as it was, in memory and (rewritten) in the file.
template <class Root>
bool ListKeyInRoot(Root& root, const ObjectKey& key, FILE* stream) {
  Root after = root;
  after.keys[after.count] = key;
  after.count += 1;
  if (!WriteAtOffset(stream, 0, &after, sizeof after)) {
    WriteAtOffset(stream, 0, &root, sizeof root);
    return false;
  }
  root = after;
  return true;
}

// Removes key `index` of the first `count` (the count in use, within the
// list's room). False when the root could not be written, as above.
template <class Root>
bool UnlistKeyInRoot(Root& root, uint32_t count, uint32_t index, FILE* stream) {
  Root after = root;
  RemoveEntryAt(after.keys, count, index);
  after.count = count - 1;
  if (!WriteAtOffset(stream, 0, &after, sizeof after)) {
    WriteAtOffset(stream, 0, &root, sizeof root);
    return false;
  }
  root = after;
  return true;
}
