#include "storage/store_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/files.h"
#include "platform/unique_fd.h"
#include "storage/folder_sync.h"

StoreCreateFault g_storeCreateFault = nullptr;
std::atomic<StoreSyncProbe> g_storeSyncProbe{nullptr};

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

bool WriteAtOffset(FILE* f, int64_t offset, const void* data, size_t size) {
  if (!f) return false;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  if (std::fwrite(data, 1, size, f) != size) return false;
  return std::fflush(f) == 0;
}

bool ReadAtOffset(FILE* f, int64_t offset, void* data, size_t size) {
  if (!f) return false;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  size_t got = std::fread(data, 1, size, f);
  if (got < size) std::memset(static_cast<uint8_t*>(data) + got, 0, size - got);
  return true;
}

namespace {

void Probe(StoreSyncStep step, const std::string& osPath) {
  if (StoreSyncProbe probe = g_storeSyncProbe.load()) probe(step, osPath);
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

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t w = ::write(fd, p, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    size -= static_cast<size_t>(w);
  }
  return true;
}

// A file beside its target holding the new content, not yet under the
// target's name. Removed again unless Publish renamed it.
class Temporary {
 public:
  // Writes data to a new file in the target's folder, with the given mode
  // (the umask applies, as it does to a file fopen makes).
  Temporary(const std::string& osTarget, const void* data, size_t size, mode_t mode) {
    static std::atomic<uint32_t> next{0};
    for (int attempt = 0; attempt < 16 && !fd_.valid(); ++attempt) {
      // A name no other writer uses: a leftover of a killed process with the
      // same id is stepped over.
      path_ = FormatText("%s.tmp-%d-%u", osTarget.c_str(), static_cast<int>(::getpid()),
                         next.fetch_add(1, std::memory_order_relaxed));
      fd_.reset(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
      if (!fd_.valid() && errno != EEXIST) break;
    }
    // Synced before it may take the name: on ext4 a swap, unlike a rename
    // over a file, does not make the data go first, and a power cut would
    // leave the name on an empty file.
    written_ = fd_.valid() && WriteAll(fd_.get(), data, size) && SyncData(fd_.get());
    written_ = fd_.Close() && written_;
    if (written_) Probe(kStoreDataSynced, path_);
  }
  ~Temporary() {
    if (!published_ && !path_.empty()) ::unlink(path_.c_str());
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  bool written() const { return written_; }

  // Gives the file the target's name: over an existing one, or, with
  // noReplace, only where none exists (errno EEXIST otherwise).
  bool Publish(const std::string& osTarget, bool noReplace) {
    if (!written_) return false;
    int r = noReplace ? ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, osTarget.c_str(),
                                    RENAME_NOREPLACE)
                      : ::rename(path_.c_str(), osTarget.c_str());
    published_ = r == 0;
    if (published_) Named(osTarget);
    return published_;
  }

  // Swaps the file with the existing target in one step and removes the old
  // one, now under the temporary's name. False when the target is gone (a
  // save never creates a file). A file system that cannot swap gets the
  // rename.
  bool Swap(const std::string& osTarget) {
    if (!written_) return false;
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, osTarget.c_str(), RENAME_EXCHANGE) == 0) {
      ::unlink(path_.c_str());
      published_ = true;
      Named(osTarget);
      return true;
    }
    if (errno != EINVAL && errno != ENOSYS) return false;
    return Publish(osTarget, false);
  }

 private:
  void Named(const std::string& osTarget) {
    Probe(kStoreNamed, osTarget);
    SyncFolderSoon(osTarget);
  }

  std::string path_;
  UniqueFd fd_;
  bool written_ = false;
  bool published_ = false;
};

bool FaultInjected(std::string_view path) {
  if (!g_storeCreateFault || !g_storeCreateFault(path)) return false;
  errno = ENOSPC;
  return true;
}

}  // namespace

bool ReplaceFileWith(std::string_view path, const void* data, size_t size) {
  std::string os = OsPath(path);
  struct stat st;
  if (::stat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A file its owner made read-only stays as it is, as it would under a
  // write into it; the rename alone would not ask.
  if (::access(os.c_str(), W_OK) != 0) return false;
  if (FaultInjected(path)) return false;
  Temporary next(os, data, size, st.st_mode & 07777);
  return next.Swap(os);
}

bool ReplaceKeptFile(FileHandle* kept, std::string_view path, const void* data, size_t size) {
  if (!ReplaceFileWith(path, data, size)) return false;
  if (FileHandle reopened{OpenFile(path, "rb")}) *kept = std::move(reopened);
  return true;
}

bool UpdateFileAt(std::string_view path, int64_t offset, const void* data, size_t size) {
  std::string content;
  if (offset < 0 || !ReadWholeFile(path, &content)) return false;
  size_t end = static_cast<size_t>(offset) + size;
  if (content.size() < end) content.resize(end, '\0');
  std::memcpy(content.data() + offset, data, size);
  return ReplaceFileWith(path, content.data(), content.size());
}

CreateResult CreateFileWith(std::string_view path, const void* data, size_t size,
                            bool exclusive, FileHandle* keep) {
  if (FaultInjected(path)) return CreateResult::kFailed;
  std::string os = OsPath(path);
  // Checked first so that a name taken costs no temporary; the rename
  // below still refuses one that appears meanwhile.
  if (exclusive && ::access(os.c_str(), F_OK) == 0) return CreateResult::kExists;
  Temporary made(os, data, size, 0666);
  if (!made.Publish(os, exclusive))
    return (exclusive && errno == EEXIST) ? CreateResult::kExists : CreateResult::kFailed;
  if (keep) {
    keep->reset(OpenFile(path, "rb"));
    if (!*keep) {
      RemoveFile(path);
      return CreateResult::kFailed;
    }
  }
  return CreateResult::kCreated;
}

namespace {

bool HoldsWholeRecord(int fd, size_t size) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(size);
}

}  // namespace

FileHandle OpenKeptRecord(std::string_view path, void* data, size_t size) {
  FileHandle f(OpenFile(path, "rb"));
  if (!f || !HoldsWholeRecord(fileno(f.get()), size)) return nullptr;
  if (!ReadAtOffset(f.get(), 0, data, size)) return nullptr;
  return f;
}

bool ReadRecordFile(std::string_view path, void* data, size_t size) {
  // Non-blocking: a pipe in a record's place must not stall the load.
  UniqueFd fd(OpenFd(path, O_RDONLY | O_NONBLOCK));
  if (!fd.valid() || !HoldsWholeRecord(fd.get(), size)) return false;
  auto* to = static_cast<uint8_t*>(data);
  size_t got = 0;
  while (got < size) {
    ssize_t r = ::read(fd.get(), to + got, size - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;  // cut short while being read
    got += static_cast<size_t>(r);
  }
  return true;
}
