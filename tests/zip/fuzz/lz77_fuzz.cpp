// libFuzzer target for the LZ77 codec; not part of the test build.
//
//   clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I src \
//     tests/zip/fuzz/lz77_fuzz.cpp src/zip/*.cpp -o lz77_fuzz
//   ./lz77_fuzz -max_len=70000 -max_total_time=600
//
// Input byte 0 picks the mode. Odd: the rest is a stream, decoded to a
// block whose length comes from bytes 1..3 (up to a little over 65536);
// the output buffer has exactly that size. Even: the rest is a block,
// compressed into a buffer of exactly the stated room and decoded back.
// Crash inputs found here belong in the malformed-stream table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zip/lz77.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CCompressLZ77 codec;
  if (size < 4) return 0;
  const uint32_t pick = data[1] | (data[2] << 8) | (static_cast<uint32_t>(data[3] & 1) << 16);
  if (data[0] & 1) {
    const int32_t length = static_cast<int32_t>(pick % 65540);
    std::vector<uint8_t> stream(data + 4, data + size);
    std::vector<uint8_t> out(static_cast<size_t>(length));
    codec.Decompress(out.data(), length, stream.data(), static_cast<int32_t>(stream.size()));
    return 0;
  }
  const int32_t length = static_cast<int32_t>(size - 4);
  const int32_t room = static_cast<int32_t>(pick % (static_cast<uint32_t>(length) + 9));
  std::vector<uint8_t> block(data + 4, data + size);
  std::vector<uint8_t> stream(static_cast<size_t>(room));
  const int32_t n = codec.Compress(block.data(), length, stream.data(), room);
  if (length > 65536) {
    if (n != -1) std::abort();
    return 0;
  }
  if (n < 0 || n >= (length > 0 ? length : 1) || n > room) std::abort();
  if (n == 0) return 0;
  stream.resize(static_cast<size_t>(n));
  std::vector<uint8_t> back(static_cast<size_t>(length));
  if (!codec.Decompress(back.data(), length, stream.data(), n) || back != block) std::abort();
  return 0;
}
