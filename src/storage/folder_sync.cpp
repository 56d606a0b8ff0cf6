#include "storage/folder_sync.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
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

std::atomic<bool> g_queueRefused{false};

std::string FolderOf(const std::string& osPath) {
  size_t cut = osPath.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : osPath.substr(0, cut);
}

void SyncFolder(const char* folder) {
  UniqueFd dir(::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

// The folder of one path synced, with no memory taken: for when memory ran
// out.
void SyncFolderOf(const std::string& osPath) {
  char folder[PATH_MAX];
  const size_t cut = osPath.find_last_of('/');
  if (cut == std::string::npos) {
    SyncFolder(".");
  } else if (cut == 0) {
    SyncFolder("/");
  } else if (cut < sizeof folder) {
    std::memcpy(folder, osPath.data(), cut);
    folder[cut] = '\0';
    SyncFolder(folder);
  }
}

void ProbeSynced(const std::string& osPath) {
  if (StoreSyncProbe probe = g_storeSyncProbe.load()) probe(kStoreFolderSynced, osPath);
}

// Each folder of a batch once, however many saves went into it.
void SyncBatch(const std::vector<std::string>& paths) {
  try {
    std::set<std::string> folders;
    for (const std::string& path : paths) folders.insert(FolderOf(path));
    for (const std::string& folder : folders) SyncFolder(folder.c_str());
  } catch (const std::bad_alloc&) {
    for (const std::string& path : paths) SyncFolderOf(path);
  }
  for (const std::string& path : paths) ProbeSynced(path);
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
  {
    std::lock_guard guard(s.lock);
    try {
      if (g_queueRefused.load()) throw std::bad_alloc();
      if (!s.started) {
        StartDetachedThread(Serve);
        s.started = true;
      }
      s.waiting.push_back(osPath);
      ++s.queued;
      s.wake.notify_one();
      return;
    } catch (const std::bad_alloc&) {
    } catch (const std::system_error&) {  // no thread to be had
    }
  }
  // Memory or threads ran out: the caller syncs the folder itself, which
  // costs it the wait but leaves the name as sure to last.
  SyncFolderOf(osPath);
  ProbeSynced(osPath);
}

void RefuseFolderSyncQueue(bool refuse) { g_queueRefused.store(refuse); }

void SyncQueuedFolders() {
  FolderSyncer& s = Syncer();
  std::unique_lock guard(s.lock);
  const uint64_t upTo = s.queued;
  s.done.wait(guard, [&] { return s.synced >= upTo; });
}

namespace {

constexpr int kDeepestTree = 16;  // a workspace's own tree is 6 deep

// The regular files under a folder, for the sync probe.
void FilesUnder(const std::string& osPath, int depth, std::vector<std::string>* files) {
  DIR* stream = ::opendir(osPath.c_str());
  if (!stream) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(stream);
  for (const std::string& name : names) {
    const std::string path = osPath + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode) && depth < kDeepestTree) FilesUnder(path, depth + 1, files);
    if (S_ISREG(st.st_mode)) files->push_back(path);
  }
}

}  // namespace

bool SyncFolderTreeNow(const std::string& osFolder) {
  std::string folder = osFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // One sync of the file system the folder lies on puts every file's data
  // and every name there on the disk, the folder's own name in its parent
  // too, with one flush of the disk's cache. A sync of each file flushes
  // that cache once per file, which on a copy of thousands of files costs
  // several times the copy itself.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid() || ::syncfs(dir.get()) != 0) return false;
  if (const StoreSyncProbe probe = g_storeSyncProbe.load()) {
    std::vector<std::string> files;
    FilesUnder(folder, 0, &files);
    for (const std::string& path : files) probe(kStoreDataSynced, path);
    for (const std::string& path : files) probe(kStoreFolderSynced, path);
  }
  return true;
}
