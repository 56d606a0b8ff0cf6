// The package file: PackageBlocks one after the other up to its end; decoded
// in order they make up the new program.
//
//   +0  uint16 L   original length (0 means 65536)
//   +2  uint16 S   stored length (0 means 65536 when L is also 0)
//   +4  the block: L raw bytes when the two fields are equal, else S bytes
//       of CCompressLZ77 data that decode to exactly L bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct PackageBlockHeader {
  uint16_t originalLength;  // 0: L
  uint16_t storedLength;    // 2: S
};
#pragma pack(pop)
static_assert(offsetof(PackageBlockHeader, originalLength) == 0);
static_assert(offsetof(PackageBlockHeader, storedLength) == 2);
static_assert(sizeof(PackageBlockHeader) == 4);

constexpr int64_t kMaxProgramSize = int64_t{1} << 30;  // what a package may unpack to

enum UnpackResult : int32_t {
  kUnpackOk = 0,
  kUnpackNoPackage = -1,  // the package cannot be opened or read
  kUnpackNoOutput = -2,   // the output cannot be created or written
  kUnpackBadBlock = -3,   // a block does not decode, or decodes past the size bound
  kUnpackTruncated = -4,  // the file ends inside a block or its header
};

// Decodes the package into outputPath (created or truncated). Every block
// must decode and the package must end exactly at a block boundary. On
// failure the output is left incomplete; the caller removes it.
int UnpackPackage(const std::string& packagePath, const std::string& outputPath);
