// Streams come from the network inside update packages: the decoder must
// refuse every stream that does not decode to exactly the block, without
// reading past the stream or writing past the block. Buffers here have
// exactly the stated size, so a stray access is a sanitizer fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zip/bit_string.h"
#include "zip/lz77.h"
#include "zip/test_blocks.h"

namespace {

// One codec for every call: a refused stream must not spoil the next.
CCompressLZ77 codec;

bool DecodeExact(const std::vector<uint8_t>& stream, int32_t length) {
  std::vector<uint8_t> out(static_cast<size_t>(length));
  // An empty vector's data() may be null; give the decoder a real pointer
  // to nothing readable instead.
  const std::vector<uint8_t> copy = stream;
  return codec.Decompress(out.data(), length, copy.empty() ? nullptr : copy.data(),
                          static_cast<int32_t>(copy.size()));
}

const std::string kA = "0 01100001";
const std::string kB = "0 01100010";

struct Malformed {
  const char* name;
  int32_t length;
  std::string bits;  // byte-aligned where a cut must fall exactly at the end
};

class Lz77Malformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(Lz77Malformed, IsRefused) {
  EXPECT_FALSE(DecodeExact(Bits(GetParam().bits), GetParam().length));
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Lz77Malformed,
    ::testing::Values(
        Malformed{"EmptyStream", 1, ""},
        Malformed{"LiteralCutShort", 1, "0 0110000"},
        // The stream's spare bits read as a literal flag, then run out.
        Malformed{"EndsBeforeTheBlock", 4, kA + kB},
        // Widths of -1 and 0: a reference with nothing behind it.
        Malformed{"ReferenceFirst", 4, "1 0 0 00000"},
        Malformed{"ReferenceAfterOneByte", 4, kA + "1 0 0 0000"},
        Malformed{"SourceNotYetProduced", 4, kA + kB + "1 0 1"},
        Malformed{"SourceOverlapsTheToken", 8, kA + kB + "1 100 0"},
        Malformed{"PastTheBlock", 3, kA + kB + "1 0 0"},
        Malformed{"SixteenOnes", 65536, kA + kB + "1 1111111111111111 0 0000000000000000 0"},
        Malformed{"LengthCodeRunsOff", 100, kA + kB + "1 11111"},
        Malformed{"LengthValueCut", 100, kA + kB + "1 1110 1"},
        // Six literals and a reference flag fill 56 bits; P (3 bits) is missing.
        Malformed{"PositionCut", 100, kA + kB + kA + kB + kA + kB + "1 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream cut anywhere lacks bits that it needs: the last byte always
// holds some.
TEST(Lz77MalformedSweep, EveryTruncationIsRefused) {
  const std::vector<uint8_t> block = test_blocks::Text(4096, 3);
  std::vector<uint8_t> room(block.size() + 8);
  const int32_t n = codec.Compress(block.data(), 4096, room.data(), 4104);
  ASSERT_GT(n, 0);
  for (int32_t cut = 0; cut < n; ++cut)
    EXPECT_FALSE(DecodeExact({room.begin(), room.begin() + cut}, 4096)) << cut;
  EXPECT_TRUE(DecodeExact({room.begin(), room.begin() + n}, 4096));
}

// A flipped bit may still decode to something; it must never reach
// outside the buffers.
TEST(Lz77MalformedSweep, FlippedBitsStayInBounds) {
  const std::vector<uint8_t> block = test_blocks::Records(2000, 5);
  std::vector<uint8_t> room(block.size() + 8);
  const int32_t n = codec.Compress(block.data(), 2000, room.data(), 2008);
  ASSERT_GT(n, 0);
  std::vector<uint8_t> stream(room.begin(), room.begin() + n);
  int refused = 0;
  for (size_t bit = 0; bit < stream.size() * 8; ++bit) {
    stream[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
    refused += DecodeExact(stream, 2000) ? 0 : 1;
    stream[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
  }
  EXPECT_GT(refused, 0);
}

}  // namespace
