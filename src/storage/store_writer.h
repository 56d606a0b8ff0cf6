// Every store write made on the disk by one thread of its own. A save hands
// over the bytes it built in memory and goes on: the writer makes the
// temporary beside the file, writes it, syncs its data, gives it the file's
// name and has its folder flushed (folder_sync.h). The saving thread (the
// main one, in the middle of a frame) touches no file and waits for no disk.
//
// One thread takes the writes in the order they were queued: a later save
// of a file never lands before an earlier one, and what the load relies on
// (a case's files before the board that lists them, a month before its
// year's flag) is named on the disk in the order the saves were made. A
// write still queued when the next one of the same file comes, and last in
// the queue, takes the newer bytes instead: no other file's write lies
// between them, so the files on the disk still pass only through states the
// saves made, in their order. Until a file's last queued write has been
// taken, reads through the store (store_file.h) see its queued bytes.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What a file whose bytes are made as its write is taken holds then
// (StoreWrite::make).
struct MadeStoreFile {
  enum Kind : uint8_t {
    kUnchanged,  // as the disk has it: nothing is written
    kWhole,      // bytes, made or replaced
    kGone,       // removed
  };
  Kind kind = kUnchanged;
  std::shared_ptr<const std::string> bytes;  // kWhole
};

struct StoreWrite {
  enum Kind : uint8_t {
    kReplace,  // osTarget, an existing file, takes bytes
    kCreate,   // osTarget, a new file, takes bytes; never over an existing one
    kRemove,   // osTarget goes
  };
  Kind kind = kReplace;
  std::string osTarget;
  std::shared_ptr<const std::string> bytes;  // kReplace, kCreate
  mode_t mode = 0666;                        // of the new file (the umask applies)
  // The temporary is named as ReplaceFileContents names its own (files.h),
  // which the open's sweep knows beside the workspace header; otherwise as
  // the store names its temporaries.
  bool rewriteName = false;
  // Told on the writer thread whether the write landed, once it is taken
  // (a write that took a later one's bytes tells both). Must not wait for
  // the queue nor take a lock a queueing thread holds while it queues.
  std::function<void(bool landed)> done;
  // Set in place of kind and bytes: a file built from what its owner holds
  // when the write's turn comes, on the writer thread (a file whose bytes
  // take long to build, which the saving thread must not wait for). Its
  // place in the queue is where it was queued, so what was queued before
  // it lands first and what after it later. A later such write of the same
  // file, queued while this one is still the queue's last, joins it. Reads
  // through the store of the file wait until it has been taken, so a thread
  // reading it must hold no lock `make` takes; so must every thread that
  // queues a write or waits for the writer. A `make` that throws
  // std::bad_alloc fails the write.
  std::function<MadeStoreFile()> make;
};

// Writes queued and not yet begun past which a queueing thread waits for
// the writer to take one: enough for every file a burst of saves touches,
// and a bound on the copies a disk far slower than the saves makes held.
inline constexpr size_t kMaxQueuedStoreWrites = 512;

// Queues a write behind every write queued before it. Waits only while the
// queue holds kMaxQueuedStoreWrites writes (a disk far slower than the
// saves), which bounds the memory the queued bytes hold. Throws std::bad_alloc with the
// queue as it was when memory ran out.
//
// The writer's own thread outlives memory running out: a write it finds no
// memory to make fails as one the disk refuses, and a `done` or hook that
// throws std::bad_alloc is left at that.
void QueueStoreWrite(StoreWrite write);

// While one stands, every write this thread queues is watched: `heard` is
// told on the writer thread whether it landed, beside the write's own
// `done` and without taking its telling over (a refused write without a
// `done` still reaches writeLost). What makes one thing of several files
// (a new case: its files and the lists that name it) learns so whether all
// of them reached the disk. Scopes on one thread nest; the inner one hears.
// `heard` must not wait for the queue nor take a lock a queueing thread
// holds while it queues.
class WatchStoreWrites {
 public:
  explicit WatchStoreWrites(std::function<void(bool landed)> heard);
  ~WatchStoreWrites();
  WatchStoreWrites(const WatchStoreWrites&) = delete;
  WatchStoreWrites& operator=(const WatchStoreWrites&) = delete;

 private:
  std::function<void(bool landed)> heard_;
  const std::function<void(bool landed)>* outer_;
};

// Calls `then` at once when the queue holds nothing for osTarget; else on
// the writer thread once the file's last queued write has been taken
// (landed or not), before a FinishStoreWrites waiting for that write
// returns. `then` must not wait for the queue nor take a lock a queueing
// thread holds while it queues.
void WhenStoreFileTaken(const std::string& osTarget, std::function<void()> then);

enum class QueuedFile : uint8_t { kNothing, kContent, kRemoved };
// What the queue still holds for osTarget: the bytes of its last queued
// replace or creation (copied to *bytes when given, *mode too), a removal,
// or nothing (then the disk has the file as it is).
QueuedFile QueuedStoreContent(const std::string& osTarget, std::string* bytes = nullptr,
                              mode_t* mode = nullptr);

// Returns once every write queued before the call has been taken and every
// folder it changed is flushed: an end of the program or of a workspace's
// use waits here, so that what was saved is on the disk whole.
void FinishStoreWrites();

// Where the queue stands: the writes queued after a mark are the ones a
// later FinishStoreWrites(mark) tells of. Each waiter keeps its own mark,
// so a failure one waiter hears of is still told to every other whose
// writes it was among.
struct StoreWriteMark {
  uint64_t queued = 0;  // writes queued before the mark
};
StoreWriteMark MarkStoreWrites();
// FinishStoreWrites, then true when every write queued after `since` and
// before this call landed. (Should more than a few hundred writes fail in
// the moment the call wakes, a failure after the call may be told too:
// never the other way round.)
bool FinishStoreWrites(StoreWriteMark since);

// Calls into a higher piece, on the writer thread: told of a write without
// a `done` of its own that could not be made (the file keeps its last
// content that landed), once for a streak of failed writes, as stderr hears
// of it. A streak ends when a write lands. Told on the saving thread too,
// of such a write that found no memory to be queued (store_file.h).
struct StoreWriterHooks {
  void (*writeLost)(const char* osTarget) = nullptr;
};
extern StoreWriterHooks g_storeWriterHooks;
template <class Visit>
void ForEachHook(const StoreWriterHooks& t, Visit&& visit) {
  visit("writeLost", t.writeLost != nullptr);
}

// Seams for tests. While held, the writer takes no write, so that a test
// sees what lies queued (FinishStoreWrites, which would never return, ends
// the process when called while held with writes queued).
void HoldStoreWriter(bool hold);
// While set, the writer fails a write whose target it answers true for, as
// a full disk fails it (ENOSPC), before anything is written; one that throws
// std::bad_alloc fails it as memory running out does. Called on the writer
// thread.
using StoreWriterFault = bool (*)(const std::string& osTarget);
void SetStoreWriterFault(StoreWriterFault fault);
// While set, QueueStoreWrite finds no memory for a write whose target it
// answers true for: it throws std::bad_alloc with the queue as it was.
// Called on the queueing thread.
void SetStoreQueueFault(StoreWriterFault fault);
// While set, told on a queueing thread that finds the queue full, as it
// begins to wait for the writer (under the writer's lock: it must not
// queue nor wait for the queue).
void SetStoreQueueFullProbe(void (*probe)());
// Every seam let go: the writer takes writes and fails none on purpose.
void ReleaseStoreWriterSeams();
