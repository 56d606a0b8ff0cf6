// File access shared by the stores: owned streams, whole-record and
// single-field reads and writes, and path formatting. Every path is a GBK
// system path handed to the platform layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"
#include "storage/store_writer.h"

// A record file held open while the workspace is open ("root.frame", the
// frame headers, "root.problem", "root.sentry", "root.timeline"): it marks
// the file as loaded. Nothing is written through it: every write replaces
// the file whole (ReplaceKeptFile), after which it is the new file.
using FileHandle = UniqueFile;

// printf into a std::string (paths and names).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Seeks to offset and reads up to size bytes; the part not in the file is
// zeroed. False on a null stream or a failed seek.
bool ReadAtOffset(FILE* f, int64_t offset, void* data, size_t size);

// Writing. A process killed at any moment must leave every file whole,
// either as it was or as it was meant to be: no file is written in place.
// The bytes go to a temporary file beside the target, which is renamed onto
// the target's name once it holds all of them; the rename is atomic, so a
// kill leaves at most a stray temporary beside an intact file. A power cut
// must too: the temporary's data is on the disk before it takes the name,
// so that no name ever reaches the disk ahead of its content (an empty or
// cut record would keep the workspace from opening).
//
// The saving thread only hands over the bytes: the store's writer
// (store_writer.h) makes the file, in the order the saves were made, and
// the reads below see a queued write's bytes until it has landed. A save's
// result says it was taken; what the disk later refuses is told through
// the save's `done` (or the writer's writeLost hook). An end waits for the
// queue: FinishStoreWrites.
//
// No write here throws for lack of memory: a save that finds none to be
// queued fails as a refused one, with nothing of it queued (false,
// kFailed), and one without a `done` is told to the writeLost hook too.
// The saving thread goes on.

// Replaces the whole existing file at path with size bytes of data. False,
// with the file as it was, when the path names no regular file (saves never
// create files) or one this process may not write. `done`, when given, hears
// on the writer thread whether the bytes landed.
bool ReplaceFileWith(std::string_view path, const void* data, size_t size,
                     std::function<void(bool landed)> done = {});

// ReplaceFileWith for a file held open: *kept stays on the file it opened,
// which only marks the file as loaded.
bool ReplaceKeptFile(FileHandle* kept, std::string_view path, const void* data, size_t size);

// For a file saved often that may not exist yet (the workspace header): an
// existing file is replaced as ReplaceFileWith replaces it, its temporary
// named as ReplaceFileContents (files.h) names its own; a missing one is
// made at once, on the disk before this returns.
bool ReplaceOrCreateFileWith(std::string_view path, const void* data, size_t size);

// Writes a file the store keeps whole in memory in its turn among the
// queued writes, made when nothing holds its name by then (its creation
// may have been refused) and replaced otherwise. False, with nothing
// queued, when a folder holds the name or the bytes could not be queued.
bool MakeOrReplaceFileWith(std::string_view path, const void* data, size_t size,
                           std::function<void(bool landed)> done = {});

// Queues a write of the file at path whose bytes `make` builds on the
// writer thread when its turn comes (StoreWrite::make says what it may
// do). False, with nothing queued, when it could not be queued.
bool MakeStoreFileWhenTaken(std::string_view path, std::function<MadeStoreFile()> make,
                            std::function<void(bool landed)> done = {});

// Removes a store file in its turn among the queued writes.
void RemoveStoreFile(std::string_view path);

// ReadWholeFile, FileLength (-1: none) and PathExists for a store file, as
// the file will be once the queue is written.
bool ReadStoreFile(std::string_view path, std::string* out, size_t maxBytes = 64u << 20);
int64_t StoreFileLength(std::string_view path);
bool StoreFileExists(std::string_view path);

// Changes size bytes at offset of an existing file and replaces it whole
// with the result, as ReplaceFileWith. False when it names no regular file
// or the file could not be read or written.
bool UpdateFileAt(std::string_view path, int64_t offset, const void* data, size_t size);

// Seeks to offset, writes size bytes and flushes: in place, for the few
// writers that hold a stream of their own. False on a null stream or any
// failure.
bool WriteAtOffset(FILE* f, int64_t offset, const void* data, size_t size);

enum class CreateResult : uint8_t { kCreated, kExists, kFailed };

// Creates a file holding data, whole or not at all. With exclusive set an
// existing file (or folder) of that name is left untouched and kExists
// returned; otherwise an existing file is replaced. With keep given, the
// new file is held open there (only on kCreated). kFailed means nothing of
// it is on disk. An exclusive creation without keep is queued as a save is
// (the name counts as taken at once); the others are on the disk when this
// returns.
CreateResult CreateFileWith(std::string_view path, const void* data, size_t size,
                            bool exclusive, FileHandle* keep = nullptr);

// Record files hold their whole record. An empty or cut-off file, or a
// folder in a record's place, holds no record: reading it as zeros would
// pass a blank record off as the one that was stored, so these reads treat
// it as a file that cannot be opened.

// Opens an existing record file, keeps it open and reads its first size
// bytes into data (after the queued writes of it, which it waits for). Null when the path names no regular file of at least
// size bytes.
FileHandle OpenKeptRecord(std::string_view path, void* data, size_t size);

// Reads the first size bytes of a record file, or of its queued bytes. False (data unspecified)
// when the path names no regular file of at least size bytes.
bool ReadRecordFile(std::string_view path, void* data, size_t size);

// A seam for tests: while set, creating or replacing a file whose path it
// answers true for fails the way a full disk makes it fail (ENOSPC), before
// anything is written.
using StoreCreateFault = bool (*)(std::string_view path);
extern StoreCreateFault g_storeCreateFault;

// A seam for tests: while set, told of each step that makes a write
// durable, in the order they happen. A power cut cannot be made in a test;
// the order is what keeps a name from reaching the disk without its data.
enum StoreSyncStep : uint8_t {
  kStoreDataSynced,    // the new content is on the disk (path: the temporary)
  kStoreNamed,         // it holds the target's name (path: the target)
  kStoreFolderSynced,  // the name is on the disk (path: the target; heard on the
                       // folder-sync thread, or the writer's when it syncs itself)
};
using StoreSyncProbe = void (*)(StoreSyncStep step, std::string_view osPath);
extern std::atomic<StoreSyncProbe> g_storeSyncProbe;

// Both seams unset: every file is created and replaced for real, and no
// step is told.
void ClearStoreFileSeams();
