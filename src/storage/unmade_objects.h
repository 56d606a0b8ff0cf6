// New objects whose creation the disk refused: a case is made of its record
// and body files, its entry in its month and its key in its board's file; a
// problem or a sentry of its file and its key in its list's root; a board
// of its ".frame" file and its key in its frame's header; a frame of its
// header and its key in "root.frame". A full disk may refuse any of them
// after the object stands in memory, and a frame's header written as a
// board is deleted from it as well (the frame is noted: made again, its
// header leaves the board out). Such an object is remembered here
// until it is made again from memory (case_store.h, problem_store.h,
// sentry_store.h, frame_board.h), so that no later save replaces files that
// were never made and no open drops what the user sees.
//
// The list has a lock of its own, never held while a write is queued: it
// is noted on the store's writer thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "storage/node_ref.h"
#include "storage/object_key.h"

struct UnmadeObject {
  ObjectKey key;  // its kind tells a case from a problem, sentry, board or frame
  NodeRef where;  // a case's or board's place when last made (it may move since)
};

// The creation of one new object, heard. Noting it needs no memory on the
// writer thread: its place in the list is made here, on the creating one.
class CreationWatch {
 public:
  // Throws std::bad_alloc with nothing noted.
  explicit CreationWatch(const NodeRef& where = {});
  // What every write of the creation tells (WatchStoreWrites): a refusal
  // notes the object, once it is named.
  const std::function<void(bool landed)>& Heard() const { return heard_; }
  // The object's key, once drawn: a refusal heard before or after notes it.
  void Name(const ObjectKey& key);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::function<void(bool landed)> heard_;
};

// When the object is noted: taken out of the list, and what the writes that
// make it again are to tell, which note it again at a refusal (at `where`
// from then on). Empty when it is not noted.
std::function<void(bool landed)> TakeUnmadeObject(const ObjectKey& key, const NodeRef& where = {});

// The objects noted, in the order they were noted.
std::vector<UnmadeObject> UnmadeObjects();
// Whether any object of this kind is noted.
bool AnyUnmadeOfKind(uint32_t kind);
// Drops the note of an object that is gone.
void ForgetUnmadeObject(const ObjectKey& key);
// Drops every note (a workspace let go of).
void ForgetUnmadeObjects();
