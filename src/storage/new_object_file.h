// Creating the file of a new frame, board, problem or sentry under a name
// no other object holds. Objects made in the same second differ only by
// their 16-bit serial, so the serial is drawn again until the name is free,
// and the file is created exclusively: a new object never lands on another
// object's file.
#pragma once

#include <cstddef>
#include <string>

#include "storage/object_key.h"
#include "storage/random.h"
#include "storage/store_file.h"

// Draws as many serials as a serial has values before giving up.
inline constexpr int kSerialDraws = 65536;

// Gives *key a new serial, lets fill(key) put it into the record, builds the
// path with pathOf(key) and creates the file holding the record; again with
// the next serial while a file of that name exists. kCreated with *path set
// (and *keep holding the open stream when given); kFailed when the file
// could not be created or written (no space, no inode, a folder missing),
// and then nothing of it is on disk.
template <class PathOf, class Fill>
CreateResult CreateNewObjectFile(ObjectKey* key, PathOf pathOf, Fill fill, const void* record,
                                 size_t size, std::string* path, FileHandle* keep = nullptr) {
  for (int draw = 0; draw < kSerialDraws; ++draw) {
    key->serial = NextSerial();
    fill(*key);
    *path = pathOf(*key);
    CreateResult made = CreateFileWith(*path, record, size, true, keep);
    if (made != CreateResult::kExists) return made;
  }
  return CreateResult::kFailed;
}
