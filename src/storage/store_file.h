// File access shared by the stores: owned streams, whole-record and
// single-field reads and writes, and path formatting. Every path is a GBK
// system path handed to the platform layer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
// A stream kept open for update while the workspace is open ("root.frame",
// the frame headers, "root.problem", "root.sentry", "root.timeline").
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// printf into a std::string (paths and names).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Seeks to offset, writes size bytes and flushes. False on a null stream or
// any failure.
bool WriteAtOffset(FILE* f, int64_t offset, const void* data, size_t size);

// Seeks to offset and reads up to size bytes; the part not in the file is
// zeroed. False on a null stream or a failed seek.
bool ReadAtOffset(FILE* f, int64_t offset, void* data, size_t size);

// Opens an existing file for update ("rb+"), writes at offset, flushes and
// closes. False when the file cannot be opened or written: saves never
// create files.
bool UpdateFileAt(std::string_view path, int64_t offset, const void* data, size_t size);

enum class CreateResult : uint8_t { kCreated, kExists, kFailed };

// Creates a file ("wb+") holding data. With exclusive set an existing file
// is left untouched and kExists returned.
CreateResult CreateFileWith(std::string_view path, const void* data, size_t size,
                            bool exclusive);

// Creates a file ("wb+") with data and keeps its stream open for update.
FileHandle CreateKeptFile(std::string_view path, const void* data, size_t size);

// Opens an existing file for update and keeps the stream, reading the first
// size bytes into data (zero past the end of the file). Null when it fails.
FileHandle OpenKeptFile(std::string_view path, void* data, size_t size);

// Reads up to size bytes from the start of a file; the rest of data is
// zeroed. False when the file cannot be opened.
bool ReadFileStart(std::string_view path, void* data, size_t size);
