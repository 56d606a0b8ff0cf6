/*
 * Decodes a package file block by block into the output file. It tracks the bytes left from the
 * file's length taken at the start, reads each four-byte header, then either copies the stored
 * bytes as they are or decompresses them. A running total of decoded bytes bounds the program's
 * size.
 */
#include "updater/package_unpack.h"

#include <cstdio>
#include <vector>

#include "platform/coding.h"
#include "platform/files.h"
#include "platform/unique_fd.h"
#include "zip/lz77.h"

using namespace coding;

namespace {

bool ReadExact(FILE* f, void* data, size_t size) {
  return size == 0 || std::fread(data, 1, size, f) == size;
}

}  // namespace

int UnpackPackage(const std::string& packagePath, const std::string& outputPath) {
  int64_t remaining = FileLength(packagePath);
  UniqueFile package(OpenFile(packagePath, "rb"));
  if (!package || remaining < 0) return kUnpackNoPackage;
  UniqueFile output(OpenFile(outputPath, "wb"));
  if (!output) return kUnpackNoOutput;

  CCompressLZ77 codec;
  std::vector<uint8_t> stored(CCompressLZ77::kMaxBlock);
  std::vector<uint8_t> block(CCompressLZ77::kMaxBlock);
  int64_t written = 0;
  while (remaining > 0) {
    uint8_t header[sizeof(PackageBlockHeader)];
    // Checking the remaining count first tells a file that ends mid-header from a failed read.
    if (remaining < static_cast<int64_t>(sizeof header)) return kUnpackTruncated;
    if (!ReadExact(package.get(), header, sizeof header)) return kUnpackNoPackage;
    remaining -= static_cast<int64_t>(sizeof header);
    uint16_t l = GetU16(header + offsetof(PackageBlockHeader, originalLength));
    uint16_t s = GetU16(header + offsetof(PackageBlockHeader, storedLength));
    // L=0,S=0 gives 65536 raw bytes; L=100,S=100 is 100 raw; L=100,S=40 is 40 compressed bytes
    // decoding to 100; L=100,S=0 is compressed with nothing stored.
    int32_t original = l == 0 ? 65536 : l;
    int32_t storedLength = s != 0 ? s : (l == 0 ? 65536 : 0);
    bool raw = l == s;
    // A compressed block with nothing stored cannot produce its bytes.
    if (!raw && storedLength == 0) return kUnpackBadBlock;
    if (remaining < storedLength) return kUnpackTruncated;
    if (!ReadExact(package.get(), stored.data(), static_cast<size_t>(storedLength)))
      return kUnpackNoPackage;
    remaining -= storedLength;
    const uint8_t* data = stored.data();
    if (!raw) {
      // Decodes into the block buffer for exactly the original length.
      if (!codec.Decompress(block.data(), original, stored.data(), storedLength)) {
        std::printf("Decompress error\n");
        std::fflush(stdout);
        return kUnpackBadBlock;
      }
      data = block.data();
    }
    written += original;
    // Checked before the write, so the output never grows past the bound.
    if (written > kMaxProgramSize) return kUnpackBadBlock;
    if (std::fwrite(data, 1, static_cast<size_t>(original), output.get()) !=
        static_cast<size_t>(original))
      return kUnpackNoOutput;
  }
  // A failure while closing, where buffered data is flushed, counts as an output failure.
  return CloseFile(output) ? kUnpackOk : kUnpackNoOutput;
}
