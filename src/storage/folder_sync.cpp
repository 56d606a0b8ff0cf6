#include "storage/folder_sync.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/threads.h"
#include "platform/unique_fd.h"
#include "storage/store_file.h"

namespace {

struct FolderSyncer {
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable done;
  std::vector<std::string> waiting;  // the paths saved, in order
  uint64_t queued = 0;               // paths ever queued
  uint64_t synced = 0;               // of those, the ones whose folder is synced
  bool started = false;
};

// Never freed: the thread may still wait on it while the program ends.
FolderSyncer& Syncer() {
  static FolderSyncer* syncer = new FolderSyncer;
  return *syncer;
}

std::string FolderOf(const std::string& osPath) {
  size_t cut = osPath.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : osPath.substr(0, cut);
}

// Each folder of a batch once, however many saves went into it.
void SyncBatch(const std::vector<std::string>& paths) {
  std::set<std::string> folders;
  for (const std::string& path : paths) folders.insert(FolderOf(path));
  for (const std::string& folder : folders) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
  }
  if (StoreSyncProbe probe = g_storeSyncProbe.load())
    for (const std::string& path : paths) probe(kStoreFolderSynced, path);
}

void Serve() {
  FolderSyncer& s = Syncer();
  std::unique_lock guard(s.lock);
  for (;;) {
    s.wake.wait(guard, [&] { return !s.waiting.empty(); });
    std::vector<std::string> batch = std::move(s.waiting);
    s.waiting.clear();
    const uint64_t upTo = s.queued;
    guard.unlock();
    SyncBatch(batch);
    guard.lock();
    s.synced = upTo;
    s.done.notify_all();
  }
}

}  // namespace

void SyncFolderSoon(const std::string& osPath) {
  FolderSyncer& s = Syncer();
  std::lock_guard guard(s.lock);
  if (!s.started) {
    s.started = true;
    StartDetachedThread(Serve);
  }
  s.waiting.push_back(osPath);
  ++s.queued;
  s.wake.notify_one();
}

void SyncQueuedFolders() {
  FolderSyncer& s = Syncer();
  std::unique_lock guard(s.lock);
  const uint64_t upTo = s.queued;
  s.done.wait(guard, [&] { return s.synced >= upTo; });
}

namespace {

constexpr int kDeepestTree = 16;  // a workspace's own tree is 6 deep

// Syncs what the folder open at dir (osPath) holds, then the folder itself;
// the sync probe hears each file's data and then its name.
bool SyncTreeAt(int dir, const std::string& osPath, int depth) {
  std::vector<std::string> names;
  {
    UniqueFd listing(::dup(dir));
    DIR* stream = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
    if (!stream) return false;
    listing.release();  // the stream owns it now
    while (const dirent* entry = ::readdir(stream)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(stream);
  }
  const StoreSyncProbe probe = g_storeSyncProbe.load();
  std::vector<std::string> files;
  bool ok = true;
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      continue;
    }
    const std::string path = osPath + "/" + name;
    if (S_ISDIR(st.st_mode)) {
      UniqueFd sub(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      ok = sub.valid() && depth < kDeepestTree && SyncTreeAt(sub.get(), path, depth + 1) && ok;
    } else if (S_ISREG(st.st_mode)) {
      UniqueFd file(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      const bool synced = file.valid() && ::fsync(file.get()) == 0;
      if (synced && probe) probe(kStoreDataSynced, path);
      if (synced) files.push_back(path);
      ok = synced && ok;
    }
  }
  if (::fsync(dir) != 0) return false;
  if (probe)
    for (const std::string& path : files) probe(kStoreFolderSynced, path);
  return ok;
}

}  // namespace

bool SyncFolderTreeNow(const std::string& osFolder) {
  std::string folder = osFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid() || !SyncTreeAt(dir.get(), folder, 0)) return false;
  UniqueFd parent(::open(FolderOf(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return parent.valid() && ::fsync(parent.get()) == 0;
}
