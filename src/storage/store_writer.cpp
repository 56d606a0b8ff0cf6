#include "storage/store_writer.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/hook_tables.h"
#include "platform/threads.h"
#include "platform/unique_fd.h"
#include "storage/folder_sync.h"
#include "storage/store_file.h"

StoreWriterHooks g_storeWriterHooks;
[[maybe_unused]] static const bool g_storeWriterHooksListed =
    ListHookTable("g_storeWriterHooks", g_storeWriterHooks);

namespace {

// The failed writes remembered by number, for waiters that ask about their
// own span of the queue; past it the oldest are forgotten.
constexpr size_t kFailuresKept = 256;

struct Numbered {
  uint64_t number = 0;
  StoreWrite write;
  std::function<void(bool)> watch;  // WatchStoreWrites's, told as done is
};

// The watch of the innermost WatchStoreWrites standing on this thread.
thread_local const std::function<void(bool)>* t_watch = nullptr;

// What reads see of a file while writes of it are queued.
struct Pending {
  uint64_t last = 0;                         // the number of its last queued write
  std::shared_ptr<const std::string> bytes;  // null: a removal, or made when taken
  bool madeWhenTaken = false;                // its bytes are known once it is taken
  mode_t mode = 0666;
  std::vector<std::function<void()>> whenTaken;  // WhenStoreFileTaken's calls
};

struct Writer {
  std::mutex lock;
  std::condition_variable wake;  // a write was queued, or the hold ended
  std::condition_variable done;  // a write was taken
  std::deque<Numbered> queue;    // not yet begun
  std::unordered_map<std::string, Pending> files;
  uint64_t queued = 0;  // writes ever queued
  uint64_t taken = 0;   // of those, the ones made or failed
  // The numbers of the last failed writes, a ring that needs no memory of
  // its own when a failure comes (it may come from memory running out).
  std::array<uint64_t, kFailuresKept> failed{};
  uint64_t failures = 0;   // ever listed; the newest went to failed[(failures - 1) % kFailuresKept]
  uint64_t forgotten = 0;  // the newest failed write no longer listed
  bool held = false;
  bool started = false;
};

// Never freed: the thread may still wait on it while the program ends.
Writer& TheWriter() {
  static Writer* writer = new Writer;
  return *writer;
}

std::atomic<StoreWriterFault> g_writerFault{nullptr};
std::atomic<StoreWriterFault> g_queueFault{nullptr};
std::atomic<void (*)()> g_queueFullProbe{nullptr};

void Probe(StoreSyncStep step, const std::string& osPath) {
  if (StoreSyncProbe probe = g_storeSyncProbe.load()) probe(step, osPath);
}

bool WriteAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    left -= static_cast<size_t>(w);
  }
  return true;
}

// The data of a written file on the disk. A file system that keeps nothing
// to sync (EINVAL) has nothing to lose either.
bool SyncData(int fd) {
  int r;
  do {
    r = ::fdatasync(fd);
  } while (r != 0 && errno == EINTR);
  return r == 0 || errno == EINVAL;
}

// Writes the bytes to a new file beside the target and syncs them: its
// path, or empty when that failed (and then nothing of it is left).
std::string WriteTemporary(const StoreWrite& w) {
  static uint32_t next = 0;  // the writer thread's alone
  std::string path;
  UniqueFd fd;
  if (w.rewriteName) {
    path = w.osTarget + std::string(kRewriteTemporaryMark) + "XXXXXX";
    fd.reset(::mkostemp(path.data(), O_CLOEXEC));
    if (fd.valid() && ::fchmod(fd.get(), w.mode) != 0) fd.reset();
  }
  for (int attempt = 0; !w.rewriteName && attempt < 16 && !fd.valid(); ++attempt) {
    // A name no other writer uses: a leftover of a killed process with the
    // same id is stepped over.
    path = FormatText("%s.tmp-%d-%u", w.osTarget.c_str(), static_cast<int>(::getpid()), next++);
    fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, w.mode));
    if (!fd.valid() && errno != EEXIST) break;
  }
  if (!fd.valid()) return {};
  // Synced before it may take the name: on ext4 a swap, unlike a rename
  // over a file, does not make the data go first, and a power cut would
  // leave the name on an empty file.
  bool ok = WriteAll(fd.get(), *w.bytes) && SyncData(fd.get());
  ok = fd.Close() && ok;
  if (!ok) {
    ::unlink(path.c_str());
    return {};
  }
  Probe(kStoreDataSynced, path);
  return path;
}

// Gives the temporary the target's name. A replace swaps it with the file
// in one step and removes the old one (a file system that cannot swap gets
// the rename); it fails when the target is gone, as a save never creates a
// file. A creation never takes the name of an existing file.
bool Name(const StoreWrite& w, const std::string& temporary) {
  bool named;
  if (w.kind == StoreWrite::kCreate) {
    named = ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, w.osTarget.c_str(),
                        RENAME_NOREPLACE) == 0;
  } else if (struct stat st; ::lstat(w.osTarget.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    named = false;  // only a file is replaced: a folder would swap places with it
  } else if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, w.osTarget.c_str(),
                         RENAME_EXCHANGE) == 0) {
    named = true;
  } else {
    named = (errno == EINVAL || errno == ENOSYS) && ::access(w.osTarget.c_str(), F_OK) == 0 &&
            ::rename(temporary.c_str(), w.osTarget.c_str()) == 0;
  }
  // The old file after a swap, or the new one that could not land.
  ::unlink(temporary.c_str());
  return named;
}

bool Make(const StoreWrite& w) {
  if (w.kind == StoreWrite::kRemove) {
    if (::unlink(w.osTarget.c_str()) != 0 && errno != ENOENT) return false;
    SyncFolderSoon(w.osTarget);
    return true;
  }
  if (StoreWriterFault fault = g_writerFault.load(); fault && fault(w.osTarget)) return false;
  const std::string temporary = WriteTemporary(w);
  if (temporary.empty() || !Name(w, temporary)) return false;
  Probe(kStoreNamed, w.osTarget);
  SyncFolderSoon(w.osTarget);
  return true;
}

// A write whose bytes are made now: what its owner holds decides whether
// it replaces, makes or removes the file, or leaves it as it is.
bool MakeWhenTaken(StoreWrite& w) {
  MadeStoreFile made = w.make();
  switch (made.kind) {
    case MadeStoreFile::kUnchanged: return true;
    case MadeStoreFile::kGone: w.kind = StoreWrite::kRemove; break;
    case MadeStoreFile::kWhole: {
      struct stat st;
      if (::lstat(w.osTarget.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        w.kind = StoreWrite::kReplace;
        w.mode = st.st_mode & 07777;
      } else {
        w.kind = StoreWrite::kCreate;
        w.mode = 0666;
      }
      w.bytes = std::move(made.bytes);
      if (!w.bytes) return false;
      break;
    }
  }
  return Make(w);
}

// A write the writer lacks the memory to make fails as one the disk
// refuses: Make allocates only before it creates anything, so nothing of it
// is left, and it is told as any refused write.
bool MakeOrRefuse(StoreWrite& w) {
  try {
    return w.make ? MakeWhenTaken(w) : Make(w);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Calls what a caller asked to hear. A call that runs out of memory ends
// there; the writer goes on with the queue, which no end could wait for
// were its thread gone.
template <class Call>
void Tell(Call&& call) {
  try {
    call();
  } catch (const std::bad_alloc&) {
  }
}

void Serve() {
  Writer& w = TheWriter();
  // The last write that put bytes on the disk or was refused failed: a
  // streak of failed writes (a full disk refuses every save until space is
  // made) is told once, on stderr and to the writeLost hook, as the user is
  // told of it once. A removal, or a file its owner left as it was, lands
  // on a full disk too and says nothing of room: it goes on with a streak.
  bool failing = false;
  std::unique_lock guard(w.lock);
  for (;;) {
    w.wake.wait(guard, [&] { return !w.held && !w.queue.empty(); });
    Numbered next = std::move(w.queue.front());
    w.queue.pop_front();
    guard.unlock();
    const bool landed = MakeOrRefuse(next.write);
    if (!landed && !failing) {
      std::fprintf(stderr,
                   "store: %s could not be written to the disk; it keeps its last content "
                   "(the writes that fail after it are not listed until one lands)\n",
                   next.write.osTarget.c_str());
      // A write with a `done` of its own is its caller's to tell.
      if (auto lost = g_storeWriterHooks.writeLost; lost && !next.write.done)
        Tell([&] { lost(next.write.osTarget.c_str()); });
    }
    const bool tookBytes = landed && next.write.kind != StoreWrite::kRemove && next.write.bytes;
    if (!landed) failing = true;
    else if (tookBytes) failing = false;
    if (next.write.done) Tell([&] { next.write.done(landed); });
    if (next.watch) Tell([&] { next.watch(landed); });
    guard.lock();
    // Reads go to the disk again once the file's last queued write is taken.
    if (auto it = w.files.find(next.write.osTarget);
        it != w.files.end() && it->second.last == next.number) {
      std::vector<std::function<void()>> whenTaken = std::move(it->second.whenTaken);
      w.files.erase(it);
      if (!whenTaken.empty()) {
        guard.unlock();
        for (auto& then : whenTaken) Tell(then);
        guard.lock();
      }
    }
    if (!landed) {
      uint64_t& slot = w.failed[w.failures++ % kFailuresKept];
      if (w.failures > kFailuresKept) w.forgotten = slot;
      slot = next.number;
    }
    w.taken = next.number;
    w.done.notify_all();
  }
}

// Only a test holds the writer: a wait for it would never end.
void RefuseWaitWhileHeld(const Writer& w) {
  if (!w.held || w.queue.empty()) return;
  std::fprintf(stderr, "store: a wait for the writer while a test holds it\n");
  std::abort();
}

// Waits until every write queued before the call has been taken and the
// folders are flushed; the number of the last of those writes.
uint64_t WaitForQueuedWrites() {
  Writer& w = TheWriter();
  uint64_t upTo;
  {
    std::unique_lock guard(w.lock);
    RefuseWaitWhileHeld(w);
    upTo = w.queued;
    w.done.wait(guard, [&] { return w.taken >= upTo; });
  }
  SyncQueuedFolders();
  return upTo;
}

// Chains two outcome calls into one. Copies them, so that both stay as
// they were should the chain find no memory.
std::function<void(bool)> Both(const std::function<void(bool)>& first,
                               const std::function<void(bool)>& second) {
  if (!first) return second;
  if (!second) return first;
  return [a = first, b = second](bool landed) {
    a(landed);
    b(landed);
  };
}

}  // namespace

// A write that finds no memory to be queued throws before anything of the
// queue changed: a write numbered but never queued would keep every end
// waiting for it.
void QueueStoreWrite(StoreWrite write) {
  if (StoreWriterFault fault = g_queueFault.load(); fault && fault(write.osTarget))
    throw std::bad_alloc();
  Writer& w = TheWriter();
  std::unique_lock guard(w.lock);
  if (!w.started) {
    StartDetachedThread(Serve);
    w.started = true;
  }
  // The newer bytes go into the write still waiting at the queue's end; a
  // write made when taken joins one such still waiting there, which will
  // make them from what its owner holds then.
  const bool madeWhenTaken = static_cast<bool>(write.make);
  if (auto it = w.files.find(write.osTarget);
      it != w.files.end() && !w.queue.empty() && (madeWhenTaken || write.kind == StoreWrite::kReplace)) {
    Numbered& tail = w.queue.back();
    if (tail.number == it->second.last && madeWhenTaken == static_cast<bool>(tail.write.make) &&
        (madeWhenTaken || tail.write.kind != StoreWrite::kRemove)) {
      std::function<void(bool)> done = Both(tail.write.done, write.done);
      std::function<void(bool)> watch = t_watch ? Both(tail.watch, *t_watch) : tail.watch;
      // Numbered anew, as the later save it now carries: a waiter that
      // marked the queue between the two saves hears of its failure.
      tail.number = it->second.last = ++w.queued;
      it->second.bytes = write.bytes;
      tail.write.bytes = std::move(write.bytes);
      tail.write.done = std::move(done);
      tail.watch = std::move(watch);
      return;
    }
  }
  // Past the bound the saving thread waits for the disk rather than holding
  // ever more copies.
  w.done.wait(guard, [&] {
    const bool room = w.held || w.queue.size() < kMaxQueuedStoreWrites;
    if (auto probe = g_queueFullProbe.load(); probe && !room) probe();
    return room;
  });
  const uint64_t number = w.queued + 1;
  std::shared_ptr<const std::string> bytes =
      write.kind == StoreWrite::kRemove || madeWhenTaken ? nullptr : write.bytes;
  const mode_t mode = write.mode;
  std::function<void(bool)> watch = t_watch ? *t_watch : nullptr;
  auto [it, added] = w.files.try_emplace(write.osTarget);
  try {
    w.queue.push_back(Numbered{number, std::move(write), std::move(watch)});
  } catch (...) {
    if (added) w.files.erase(it);
    throw;
  }
  w.queued = number;
  Pending& pending = it->second;
  pending.last = number;
  pending.bytes = std::move(bytes);
  pending.madeWhenTaken = madeWhenTaken;
  pending.mode = mode;
  w.wake.notify_one();
}

WatchStoreWrites::WatchStoreWrites(std::function<void(bool landed)> heard)
    : heard_(std::move(heard)), outer_(t_watch) {
  t_watch = &heard_;
}

WatchStoreWrites::~WatchStoreWrites() { t_watch = outer_; }

void WhenStoreFileTaken(const std::string& osTarget, std::function<void()> then) {
  Writer& w = TheWriter();
  {
    std::lock_guard guard(w.lock);
    if (auto it = w.files.find(osTarget); it != w.files.end()) {
      it->second.whenTaken.push_back(std::move(then));
      return;
    }
  }
  then();
}

QueuedFile QueuedStoreContent(const std::string& osTarget, std::string* bytes, mode_t* mode) {
  Writer& w = TheWriter();
  std::shared_ptr<const std::string> held;
  {
    std::unique_lock guard(w.lock);
    auto it = w.files.find(osTarget);
    // Bytes made when taken are known only then: the read waits for them.
    while (it != w.files.end() && it->second.madeWhenTaken) {
      RefuseWaitWhileHeld(w);
      w.done.wait(guard);
      it = w.files.find(osTarget);
    }
    if (it == w.files.end()) return QueuedFile::kNothing;
    if (!it->second.bytes) return QueuedFile::kRemoved;
    held = it->second.bytes;
    if (mode) *mode = it->second.mode;
  }
  // Copied outside the lock: the bytes never change once queued.
  if (bytes) *bytes = *held;
  return QueuedFile::kContent;
}

void FinishStoreWrites() { WaitForQueuedWrites(); }

StoreWriteMark MarkStoreWrites() {
  Writer& w = TheWriter();
  std::lock_guard guard(w.lock);
  return StoreWriteMark{w.queued};
}

bool FinishStoreWrites(StoreWriteMark since) {
  const uint64_t upTo = WaitForQueuedWrites();
  Writer& w = TheWriter();
  std::lock_guard guard(w.lock);
  if (w.forgotten > since.queued) return false;
  const uint64_t listed = std::min<uint64_t>(w.failures, kFailuresKept);
  for (uint64_t i = 0; i < listed; ++i)
    if (w.failed[i] > since.queued && w.failed[i] <= upTo) return false;
  return true;
}

void HoldStoreWriter(bool hold) {
  Writer& w = TheWriter();
  std::lock_guard guard(w.lock);
  w.held = hold;
  w.wake.notify_all();
  w.done.notify_all();
}

void SetStoreWriterFault(StoreWriterFault fault) { g_writerFault.store(fault); }

void SetStoreQueueFault(StoreWriterFault fault) { g_queueFault.store(fault); }

void SetStoreQueueFullProbe(void (*probe)()) { g_queueFullProbe.store(probe); }

void ReleaseStoreWriterSeams() {
  HoldStoreWriter(false);
  SetStoreWriterFault(nullptr);
  SetStoreQueueFault(nullptr);
  SetStoreQueueFullProbe(nullptr);
}
