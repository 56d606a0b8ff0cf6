// The full stream: what a host sends a joiner after the header, the index
// tables and the records. A sequence of items (ObjectKey, uint32 size, that
// many bytes) ended by an item of size 0, then the host's peer table.
//
// Items, in this order: every loaded timeline month with the cases and
// images it lists; then every live board (its loaded record) with any case
// it lists that the months did not carry. A file the host cannot read is
// left out; a joiner drops items of kinds it does not keep.
#pragma once

#include <cstdint>

#include "storage/object_key.h"

#pragma pack(push, 1)
struct StreamItemHead {
  ObjectKey key;
  uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(StreamItemHead) == 20);

inline constexpr uint32_t kCaseItemSize = 65536 + 65536;

// The size of an object file by kind, as the object requests answer it:
// 1604, 65536 (cases), 0 for images (their file's size), 263104, 24864, or
// -1 for a kind that names no file.
int64_t ObjectFileSize(uint32_t kind);


// Sends the items, the end item and the peer table (sockets zeroed) on fd.
// False when a send fails.
bool SendFullStream(int fd);
