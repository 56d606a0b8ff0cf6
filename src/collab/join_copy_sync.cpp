#include "collab/join_copy_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>
#include <vector>

#include "platform/unique_fd.h"
#include "storage/folder_sync.h"

namespace {

// Files whose write-back starts together: the disk then has several to
// work on at once instead of one 64 KiB file at a time.
constexpr size_t kFilesStartedTogether = 32;

// Starts the write-back of every file of a batch, then waits for each.
// Only the files' data: their sizes, places and names are journalled with
// the file system's metadata, which the final sync commits once for all.
bool WriteBack(const std::vector<std::string>& paths) {
  std::vector<UniqueFd> files;
  files.reserve(paths.size());
  bool ok = true;
  for (const std::string& path : paths) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
      ok = false;
      continue;
    }
    if (::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE) != 0) ok = false;
    files.push_back(std::move(fd));
  }
  constexpr unsigned kWholeWait =
      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER;
  for (const UniqueFd& fd : files)
    if (::sync_file_range(fd.get(), 0, 0, kWholeWait) != 0) ok = false;
  return ok;
}

}  // namespace

JoinCopySync::JoinCopySync() : thread_([this] { Serve(); }) {}

JoinCopySync::~JoinCopySync() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
    waiting_.clear();
  }
  work_.notify_all();
  thread_.join();
}

void JoinCopySync::Written(std::string osPath) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    waiting_.push_back(std::move(osPath));
  }
  work_.notify_one();
}

bool JoinCopySync::Finish(const std::string& osFolder) {
  bool ok = false;
  {
    std::unique_lock<std::mutex> guard(lock_);
    idle_.wait(guard, [this] { return waiting_.empty() && !busy_; });
    ok = !failed_;
  }
  return SyncFolderTreeNow(osFolder) && ok;
}

void JoinCopySync::Serve() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    work_.wait(guard, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;
    std::vector<std::string> batch;
    while (!waiting_.empty() && batch.size() < kFilesStartedTogether) {
      batch.push_back(std::move(waiting_.front()));
      waiting_.pop_front();
    }
    busy_ = true;
    guard.unlock();
    const bool ok = WriteBack(batch);
    guard.lock();
    busy_ = false;
    if (!ok) failed_ = true;
    idle_.notify_all();
  }
}
