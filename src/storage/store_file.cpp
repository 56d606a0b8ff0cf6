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
#include <memory>
#include <new>
#include <utility>

#include "platform/files.h"
#include "platform/unique_fd.h"
#include "storage/store_bytes.h"
#include "storage/store_writer.h"

StoreCreateFault g_storeCreateFault = nullptr;
std::atomic<StoreSyncProbe> g_storeSyncProbe{nullptr};

void ClearStoreFileSeams() {
  g_storeCreateFault = nullptr;
  g_storeSyncProbe = nullptr;
}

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

bool FaultInjected(std::string_view path) {
  if (!g_storeCreateFault || !g_storeCreateFault(path)) return false;
  errno = ENOSPC;
  return true;
}

// Whether something will hold the name once the queue is written, and
// whether that is a file, with what mode.
bool ExistsAfterQueue(const std::string& os, mode_t* mode, bool* file) {
  *file = true;
  switch (QueuedStoreContent(os, nullptr, mode)) {
    case QueuedFile::kContent: return true;
    case QueuedFile::kRemoved: return false;
    case QueuedFile::kNothing: break;
  }
  struct stat st;
  if (::stat(os.c_str(), &st) != 0) return false;
  *mode = st.st_mode & 07777;
  *file = S_ISREG(st.st_mode);
  return true;
}

// Told as a write the writer could not make is told (the writeLost hook),
// for a write no `done` waits to hear of.
void TellUnqueued(std::string_view path) {
  auto lost = g_storeWriterHooks.writeLost;
  if (!lost) return;
  try {
    lost(OsPath(path).c_str());
  } catch (const std::bad_alloc&) {
  }
}

// A save that finds no memory to be handed to the writer (its bytes copied,
// its path made, its place in the queue) fails with nothing of it queued,
// and the saving thread goes on: its caller hears of it by the result, as
// of any refused save, and a write no `done` waits for is told as one the
// disk refused (most callers of those say nothing of a failure).
template <class Result, class Write>
Result UnlessOutOfMemory(std::string_view path, bool tell, Result failed, Write&& write) {
  try {
    return write();
  } catch (const std::bad_alloc&) {
    if (tell) TellUnqueued(path);
    return failed;
  }
}

// Queues the write and waits until it is on the disk: for the rare writes
// whose caller must hold the file open at once. Whatever was queued before
// it lands first.
bool WriteNow(StoreWrite write) {
  auto landed = std::make_shared<std::atomic<bool>>(false);
  write.done = [landed](bool ok) { landed->store(ok); };
  QueueStoreWrite(std::move(write));
  FinishStoreWrites();
  return landed->load();
}

}  // namespace

bool ReplaceFileWith(std::string_view path, const void* data, size_t size,
                     std::function<void(bool landed)> done) {
  const bool heard = static_cast<bool>(done);
  return UnlessOutOfMemory(path, !heard, false, [&] {
    std::string os = OsPath(path);
    mode_t mode = 0;
    const QueuedFile queued = QueuedStoreContent(os, nullptr, &mode);
    // A file whose removal is queued is gone by the time this would land.
    if (queued == QueuedFile::kRemoved) return false;
    if (queued == QueuedFile::kNothing) {
      struct stat st;
      if (::stat(os.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
      // A file its owner made read-only stays as it is, as it would under a
      // write into it; the rename alone would not ask.
      if (::access(os.c_str(), W_OK) != 0) return false;
      mode = st.st_mode & 07777;
    }
    if (FaultInjected(path)) return false;
    QueueStoreWrite(StoreWrite{StoreWrite::kReplace, std::move(os), CopyStoreBytes(data, size), mode,
                               false, std::move(done)});
    return true;
  });
}

bool ReplaceKeptFile(FileHandle* kept, std::string_view path, const void* data, size_t size) {
  // *kept stays on the file it opened: it only marks the file as loaded.
  (void)kept;
  return ReplaceFileWith(path, data, size);
}

bool ReplaceOrCreateFileWith(std::string_view path, const void* data, size_t size) {
  return UnlessOutOfMemory(path, true, false, [&] {
    std::string os = OsPath(path);
    mode_t mode = 0;
    bool file = true;
    if (ExistsAfterQueue(os, &mode, &file)) {
      if (!file || FaultInjected(path)) return false;
      QueueStoreWrite(
          StoreWrite{StoreWrite::kReplace, std::move(os), CopyStoreBytes(data, size), mode, true, {}});
      return true;
    }
    return WriteNow(
        StoreWrite{StoreWrite::kCreate, std::move(os), CopyStoreBytes(data, size), 0644, true, {}});
  });
}

bool MakeOrReplaceFileWith(std::string_view path, const void* data, size_t size,
                           std::function<void(bool landed)> done) {
  const bool heard = static_cast<bool>(done);
  return UnlessOutOfMemory(path, !heard, false, [&] {
    std::string os = OsPath(path);
    mode_t mode = 0666;
    bool file = true;
    const bool exists = ExistsAfterQueue(os, &mode, &file);
    if (!file || FaultInjected(path)) return false;
    QueueStoreWrite(StoreWrite{exists ? StoreWrite::kReplace : StoreWrite::kCreate, std::move(os),
                               CopyStoreBytes(data, size), exists ? mode : 0666, false,
                               std::move(done)});
    return true;
  });
}

bool UpdateFileAt(std::string_view path, int64_t offset, const void* data, size_t size) {
  return UnlessOutOfMemory(path, true, false, [&] {
    std::string content;
    if (offset < 0 || !ReadStoreFile(path, &content)) return false;
    size_t end = static_cast<size_t>(offset) + size;
    if (content.size() < end) content.resize(end, '\0');
    std::memcpy(content.data() + offset, data, size);
    return ReplaceFileWith(path, content.data(), content.size());
  });
}

namespace {

CreateResult CreateQueued(std::string_view path, const void* data, size_t size, bool exclusive,
                          FileHandle* keep) {
  if (FaultInjected(path)) return CreateResult::kFailed;
  std::string os = OsPath(path);
  mode_t mode = 0666;
  bool file = true;
  const bool exists = ExistsAfterQueue(os, &mode, &file);
  if (exclusive && exists) return CreateResult::kExists;
  if (!file) return CreateResult::kFailed;  // a folder keeps its name
  StoreWrite write{exists ? StoreWrite::kReplace : StoreWrite::kCreate, std::move(os),
                   CopyStoreBytes(data, size), exists ? mode : 0666, false, {}};
  if (exclusive && !keep) {
    // Taken from now on: a later creation of the name sees it queued.
    QueueStoreWrite(std::move(write));
    return CreateResult::kCreated;
  }
  if (!WriteNow(std::move(write))) return CreateResult::kFailed;
  if (keep) {
    keep->reset(OpenFile(path, "rb"));
    if (!*keep) {
      RemoveFile(path);
      return CreateResult::kFailed;
    }
  }
  return CreateResult::kCreated;
}

}  // namespace

CreateResult CreateFileWith(std::string_view path, const void* data, size_t size,
                            bool exclusive, FileHandle* keep) {
  return UnlessOutOfMemory(path, true, CreateResult::kFailed,
                           [&] { return CreateQueued(path, data, size, exclusive, keep); });
}

bool MakeStoreFileWhenTaken(std::string_view path, std::function<MadeStoreFile()> make,
                            std::function<void(bool landed)> done) {
  const bool heard = static_cast<bool>(done);
  return UnlessOutOfMemory(path, !heard, false, [&] {
    StoreWrite write{StoreWrite::kReplace, OsPath(path), nullptr, 0666, false, std::move(done)};
    write.make = std::move(make);
    QueueStoreWrite(std::move(write));
    return true;
  });
}

void RemoveStoreFile(std::string_view path) {
  UnlessOutOfMemory(path, true, false, [&] {
    QueueStoreWrite(StoreWrite{StoreWrite::kRemove, OsPath(path), nullptr, 0, false, {}});
    return true;
  });
}

bool ReadStoreFile(std::string_view path, std::string* out, size_t maxBytes) {
  switch (QueuedStoreContent(OsPath(path), out)) {
    case QueuedFile::kContent: return out->size() <= maxBytes;
    case QueuedFile::kRemoved: return false;
    case QueuedFile::kNothing: break;
  }
  return ReadWholeFile(path, out, maxBytes);
}

int64_t StoreFileLength(std::string_view path) {
  std::string bytes;
  switch (QueuedStoreContent(OsPath(path), &bytes)) {
    case QueuedFile::kContent: return static_cast<int64_t>(bytes.size());
    case QueuedFile::kRemoved: return -1;
    case QueuedFile::kNothing: break;
  }
  return FileLength(path);
}

bool StoreFileExists(std::string_view path) {
  switch (QueuedStoreContent(OsPath(path))) {
    case QueuedFile::kContent: return true;
    case QueuedFile::kRemoved: return false;
    case QueuedFile::kNothing: break;
  }
  return PathExists(path);
}

namespace {

bool HoldsWholeRecord(int fd, size_t size) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(size);
}

}  // namespace

FileHandle OpenKeptRecord(std::string_view path, void* data, size_t size) {
  // The handle needs the file on the disk: rare (a load), so it waits.
  if (QueuedStoreContent(OsPath(path)) != QueuedFile::kNothing) FinishStoreWrites();
  FileHandle f(OpenFile(path, "rb"));
  if (!f || !HoldsWholeRecord(fileno(f.get()), size)) return nullptr;
  if (!ReadAtOffset(f.get(), 0, data, size)) return nullptr;
  return f;
}

bool ReadRecordFile(std::string_view path, void* data, size_t size) {
  std::string queued;
  switch (QueuedStoreContent(OsPath(path), &queued)) {
    case QueuedFile::kContent:
      if (queued.size() < size) return false;
      std::memcpy(data, queued.data(), size);
      return true;
    case QueuedFile::kRemoved: return false;
    case QueuedFile::kNothing: break;
  }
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
