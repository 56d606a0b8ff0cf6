#include "storage/store_file.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "platform/files.h"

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
  return (std::fclose(f.release()) == 0) && ok;
}

CreateResult CreateFileWith(std::string_view path, const void* data, size_t size,
                            bool exclusive) {
  FileHandle f(OpenFile(path, exclusive ? "wb+x" : "wb+"));
  if (!f) return (exclusive && errno == EEXIST) ? CreateResult::kExists : CreateResult::kFailed;
  bool ok = std::fwrite(data, 1, size, f.get()) == size && std::fflush(f.get()) == 0;
  ok = (std::fclose(f.release()) == 0) && ok;
  return ok ? CreateResult::kCreated : CreateResult::kFailed;
}

FileHandle CreateKeptFile(std::string_view path, const void* data, size_t size) {
  FileHandle f(OpenFile(path, "wb+"));
  if (!f) return nullptr;
  if (std::fwrite(data, 1, size, f.get()) != size || std::fflush(f.get()) != 0) return nullptr;
  return f;
}

FileHandle OpenKeptFile(std::string_view path, void* data, size_t size) {
  FileHandle f(OpenFile(path, "rb+"));
  if (!f) return nullptr;
  if (!ReadAtOffset(f.get(), 0, data, size)) return nullptr;
  return f;
}

bool ReadFileStart(std::string_view path, void* data, size_t size) {
  FileHandle f(OpenFile(path, "rb"));
  if (!f) return false;
  return ReadAtOffset(f.get(), 0, data, size);
}
