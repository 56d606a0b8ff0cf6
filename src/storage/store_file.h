// File access shared by the stores: owned streams, whole-record and
// single-field reads and writes, and path formatting. Every path is a GBK
// system path handed to the platform layer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

// A stream kept open for update while the workspace is open ("root.frame",
// the frame headers, "root.problem", "root.sentry", "root.timeline").
using FileHandle = UniqueFile;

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

// Creates a file holding data. With exclusive set an existing file (or
// folder) of that name is left untouched and kExists returned. With keep
// given, the stream stays open for update there (only on kCreated). A file
// whose data could not be written whole is removed again: kFailed means
// nothing of it is left on disk.
CreateResult CreateFileWith(std::string_view path, const void* data, size_t size,
                            bool exclusive, FileHandle* keep = nullptr);

// Record files hold their whole record. An empty or cut-off file, or a
// folder in a record's place, holds no record: reading it as zeros would
// pass a blank record off as the one that was stored, so these reads treat
// it as a file that cannot be opened.

// Opens an existing record file for update and keeps the stream, reading
// its first size bytes into data. Null when the path names no regular file
// of at least size bytes.
FileHandle OpenKeptRecord(std::string_view path, void* data, size_t size);

// Reads the first size bytes of a record file. False (data unspecified)
// when the path names no regular file of at least size bytes.
bool ReadRecordFile(std::string_view path, void* data, size_t size);

// A seam for tests: while set, creating a file whose path it answers true
// for fails the way a full disk makes it fail (ENOSPC), before anything is
// written.
using StoreCreateFault = bool (*)(std::string_view path);
extern StoreCreateFault g_storeCreateFault;
