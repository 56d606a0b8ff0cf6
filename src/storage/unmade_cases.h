// New cases whose creation the disk refused: a case is made of its record
// and body files, its entry in its month and its key in its board's file,
// and a full disk may refuse any of them after the case stands in memory.
// Such a case is remembered here until it is made again from memory
// (case_store.h), so that no later save replaces files that were never
// made and no open drops a case the user sees.
//
// The list has a lock of its own, never held while a write is queued: it
// is noted on the store's writer thread.
#pragma once

#include <functional>
#include <vector>

#include "storage/node_ref.h"
#include "storage/object_key.h"

// What every write of the creation of the case `key` at `where` is to tell
// (WatchStoreWrites): a refusal notes the case. Noting needs no memory: its
// place in the list is made here, on the creating thread.
std::function<void(bool landed)> NoteCaseUnmadeIfRefused(const ObjectKey& key, const NodeRef& where);

// When the case is noted: taken out of the list, and what the writes that
// make it again are to tell, which note it again at a refusal (it is found
// at `where` from then on). Empty when it is not noted.
std::function<void(bool landed)> TakeUnmadeCase(const ObjectKey& key, const NodeRef& where);

struct UnmadeCase {
  ObjectKey key;
  NodeRef where;  // where it was when last made; a case may move since
};
// The cases noted, in the order they were noted.
std::vector<UnmadeCase> UnmadeCases();
// Drops the note of a case that is gone.
void ForgetUnmadeCase(const ObjectKey& key);
// Drops every note (a workspace let go of).
void ForgetUnmadeCases();
