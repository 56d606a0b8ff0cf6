#include "storage/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/files.h"
#include "platform/unique_fd.h"

StoreCreateFault g_storeCreateFault = nullptr;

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

bool UpdateFileAt(std::string_view path, int64_t offset, const void* data, size_t size) {
  FileHandle f(OpenFile(path, "rb+"));
  if (!f) return false;
  bool ok = WriteAtOffset(f.get(), offset, data, size);
  return CloseFile(f) && ok;
}

CreateResult CreateFileWith(std::string_view path, const void* data, size_t size,
                            bool exclusive, FileHandle* keep) {
  if (g_storeCreateFault && g_storeCreateFault(path)) {
    errno = ENOSPC;
    return CreateResult::kFailed;
  }
  FileHandle f(OpenFile(path, exclusive ? "wb+x" : "wb+"));
  if (!f) return (exclusive && errno == EEXIST) ? CreateResult::kExists : CreateResult::kFailed;
  bool ok = std::fwrite(data, 1, size, f.get()) == size && std::fflush(f.get()) == 0;
  if (ok && keep) {
    *keep = std::move(f);
    return CreateResult::kCreated;
  }
  ok = CloseFile(f) && ok;
  if (ok) return CreateResult::kCreated;
  // A file cut short by a full disk would later read as a damaged record.
  RemoveFile(path);
  return CreateResult::kFailed;
}

namespace {

bool HoldsWholeRecord(int fd, size_t size) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(size);
}

}  // namespace

FileHandle OpenKeptRecord(std::string_view path, void* data, size_t size) {
  FileHandle f(OpenFile(path, "rb+"));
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
