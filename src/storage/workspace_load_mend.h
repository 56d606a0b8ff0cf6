// Mends the workspace load makes to files that a kill or a full disk left
// unfinished, shared by the load's files. Each keeps the original in the
// repair set first and notes the mend once it is written (repair_backup.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "storage/object_key.h"
#include "storage/repair_backup.h"
#include "storage/store_file.h"
#include "storage/workspace_load.h"

// Mends a list's file before the loaders read it: keeps the original, lists
// the mend among those the user is to be told of, writes the new content
// (the file made whole again, or created where none was, at once: the
// loaders look at the disk itself) and notes it. False, with the file as it
// was, when any step before the write fails.
bool MendFile(const std::string& path, const void* data, size_t size, std::string_view note);

// The names in a folder; none when it cannot be read.
std::vector<std::string> NamesIn(const std::string& folder);

// The key a store file's name and folders were built from (the caller has
// checked each part's range).
ObjectKey KeyOfFileName(uint16_t kind, unsigned year, unsigned month, unsigned day, unsigned hour,
                        unsigned minute, unsigned second, unsigned serial);

// The keys of the record files of a folder at least recordSize bytes long,
// read from their names as the store builds them (format: year, month, day,
// hour, minute, second and serial, then "%n"), in the order they were made.
std::vector<ObjectKey> KeysOfWholeFiles(const std::string& folder, const char* format,
                                        uint16_t kind, int64_t recordSize);

// A frame whose header file is lost, emptied or cut short gets its header
// back from what the disk tells of its boards, and once "root.frame" was
// rebuilt (rootRebuilt) the boards no header lists are gathered into new
// frames (workspace_load_frame_headers.cpp says what the rebuild keeps).
void MendFrameHeaders(bool rootRebuilt);

// Lists on disk grow by writing the new entry and then the count, so a kill
// between the two leaves an entry past the count. The count rules: the
// entry's object was never listed whole (its creation did not finish). Left
// there, the entry would ride along in every later whole save of the record
// and be counted the day the count is damaged, so it is cleared in memory
// and in the file. Looks at entries [count, end) of a list whose entry 0
// lies at `offset` in the file at `path`. Only zeros are written, in place:
// a write cut short leaves some of the stray entries, still past the count,
// and the next open clears the rest. True when nothing was there or the
// clearing was written; false when the file could not be kept or written
// (memory is cleared either way).
template <class T, size_t N>
bool ClearEntriesPastCount(std::string_view path, int64_t offset, T (&entries)[N], uint32_t count,
                           uint32_t end) {
  static_assert(std::is_trivially_copyable_v<T>, "record entries are byte images");
  static const T kBlank{};
  end = std::min<uint32_t>(end, N);
  uint32_t last = end;
  while (last > count && std::memcmp(&entries[last - 1], &kBlank, sizeof(T)) == 0) --last;
  if (last <= count) return true;
  size_t bytes = sizeof(T) * (last - count);
  std::memset(&entries[count], 0, bytes);
  std::vector<uint8_t> zeros(bytes);
  if (!BackUpBeforeRepair(path) ||
      !UpdateFileAt(path, offset + static_cast<int64_t>(sizeof(T) * count), zeros.data(), bytes))
    return false;
  NoteRepair(FormatText("计数之后留有 %u 个未登记的键（写入计数前中断），已清除", last - count),
             path);
  return true;
}

// Checks the timeline against the loaded cases, once every board is in
// memory: entries past a month's count are cleared, and a month of a
// flagged year whose file holds no whole month (cut short by a kill or a
// full disk while it was made) or is missing while loaded cases name it is
// rebuilt from what the file still holds and from those cases, and the
// cases bound to it. kLoadDone, or kLoadNotWritten when a mend could not be
// written (the month then stays as it was).
LoadResult MendTimelineMonths();

// Checks the problems' elements against the loaded cases, once every board
// is in memory: a case that no loaded board lists (its files were never
// written whole, or were lost, or its board is gone) leaves every element
// that names it. kLoadDone, or kLoadNotWritten when a problem could not be
// kept or written (the problem in memory then stays as it was).
LoadResult DropUnlistedCasesFromElements();

// Checks the ".pos" files of the loaded cases and problems: one emptied or
// cut short is made whole from the points it still holds (pos_cloud.h),
// its original kept in the repair set and the user to be told. kLoadDone,
// or kLoadNotWritten when a mend could not be written.
LoadResult MendCutPosClouds();

// Checks the pictures in "1\img\": one emptied or cut short is made whole
// from what it still shows (store_image.h) or, when nothing of it decodes,
// taken away; a cut scaled copy is taken away, to be made again from its
// picture. Each original is kept in the repair set and the user to be
// told. kLoadDone, or kLoadNotWritten when a mend could not be written.
LoadResult MendCutPictures();
