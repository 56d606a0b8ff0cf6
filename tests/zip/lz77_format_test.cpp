// The stream format bit for bit, and the encoder's choices that decide which
// of several valid streams it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zip/bit_log.h"
#include "zip/bit_string.h"
#include "zip/lz77.h"

namespace {

std::vector<uint8_t> Block(std::string_view text) { return {text.begin(), text.end()}; }

// Compress with the room the encoder is meant to have; the stream as
// written, or empty for a result of 0.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& block) {
  CCompressLZ77 codec;
  std::vector<uint8_t> out(block.size() + 8);
  const int32_t n = codec.Compress(block.data(), static_cast<int32_t>(block.size()), out.data(),
                                   static_cast<int32_t>(out.size()));
  EXPECT_GE(n, 0);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::vector<uint8_t> Decompressed(const std::vector<uint8_t>& stream, int32_t length) {
  CCompressLZ77 codec;
  std::vector<uint8_t> out(static_cast<size_t>(length));
  EXPECT_TRUE(codec.Decompress(out.data(), length, stream.data(),
                               static_cast<int32_t>(stream.size())));
  return out;
}

struct FormatCase {
  const char* name;
  std::string block;
  std::string bits;  // the whole stream
};

class Lz77Stream : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Lz77Stream, EncodesAndDecodesBitForBit) {
  const FormatCase& c = GetParam();
  const std::vector<uint8_t> block = Block(c.block);
  const std::vector<uint8_t> stream = Bits(c.bits);
  EXPECT_EQ(Compressed(block), stream);
  EXPECT_EQ(Decompressed(stream, static_cast<int32_t>(block.size())), block);
}

// Literals: a 0 and the byte's eight bits.
const std::string kA = "0 01100001";
const std::string kB = "0 01100010";
const std::string kX = "0 01011000";
const std::string kY = "0 01011001";
const std::string kC = "0 01100011";

INSTANTIATE_TEST_SUITE_P(
    Streams, Lz77Stream,
    ::testing::Values(
        // Two literals, then M = 2 (code 0) from position 0 in 1 bit: 21 bits.
        FormatCase{"abab", "abab", kA + kB + "1 0 0"},
        // A run doubles: M = 2 at F = 2 (1 bit), M = 4 at F = 4 (2 bits): 27 bits.
        FormatCase{"EightEqual", std::string(8, 'a'), kA + kA + "1 0 0" + "1 101 00"},
        // ... then M = 8 at F = 8 (3 bits) and M = 16 at F = 16 (4 bits).
        FormatCase{"ThirtyTwoEqual", std::string(32, 'a'),
                   kA + kA + "1 0 0" + "1 101 00" + "1 11011 000" + "1 1110111 0000"},
        // The block's end cuts the match at 4 to M = 3 (code 100).
        FormatCase{"MatchCutByBlockEnd", "abababa", kA + kB + "1 0 0" + "1 100 00"},
        // M = 5 (11000) from position 0, written in ceil(log2 6) = 3 bits.
        FormatCase{"FiveBytes", "abcdeXabcde",
                   kA + kB + kC + "0 01100100 0 01100101" + kX + "1 11000 000"},
        // Equal lengths: the newest position (3) wins over 0, in 3 bits.
        FormatCase{"TieGoesToNewest", "abXabYab", kA + kB + kX + "1 0 00" + kY + "1 0 011"},
        // A longer, older match (0, length 3) beats the newer pair at 4.
        FormatCase{"LongestBeatsNewest", "abcXabYabc",
                   kA + kB + kC + kX + "1 0 00" + kY + "1 100 000"},
        // A run is one node from its first position: the match at 5 takes
        // position 0, not the equally long newer start 1.
        FormatCase{"RunIsOneNode", "aaaaXaaa", kA + kA + "1 0 0" + kX + "1 100 000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lz77Format, BlocksThatCannotShrinkGiveZero) {
  EXPECT_TRUE(Compressed({}).empty());
  std::vector<uint8_t> distinct(16);
  for (int i = 0; i < 16; ++i) distinct[i] = static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(Compressed(distinct).empty());
  EXPECT_TRUE(Compressed(Block("a")).empty());
  EXPECT_TRUE(Compressed(Block("aa")).empty());
}

TEST(Lz77Format, BlockOf65536IsTheLimit) {
  CCompressLZ77 codec;
  std::vector<uint8_t> block(65537, 0x5A);
  std::vector<uint8_t> out(block.size() + 8, 0xEE);
  EXPECT_EQ(codec.Compress(block.data(), 65537, out.data(), 65545), -1);
  EXPECT_EQ(codec.Compress(block.data(), -1, out.data(), 65545), -1);
  EXPECT_EQ(out[0], 0xEE);  // refused before touching the buffer
  const int32_t n = codec.Compress(block.data(), 65536, out.data(), 65544);
  ASSERT_GT(n, 0);
  std::vector<uint8_t> back(65537, 0xEE);
  EXPECT_FALSE(codec.Decompress(back.data(), 65537, out.data(), n));
  EXPECT_FALSE(codec.Decompress(back.data(), -1, out.data(), n));
  EXPECT_EQ(back[0], 0xEE);
  ASSERT_TRUE(codec.Decompress(back.data(), 65536, out.data(), n));
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 65536, back.begin()));
}

TEST(Lz77Format, LengthCodesOfTheLongestMatches) {
  // Literals x, y, then references to position 0 that double the block:
  // lengths 2, 4, ..., 32768 cover every k up to 14, the most a block allows.
  std::string bits = "0 01111000 0 01111001";
  for (int32_t fill = 2; fill < 65536; fill *= 2) {
    const int32_t k = BitFloorLog2(fill - 1);
    bits += " 1 ";
    if (fill == 2) {
      bits += "0";
    } else {
      bits += std::string(static_cast<size_t>(k), '1') + "0";
      const int32_t v = fill - 1 - (1 << k);
      for (int32_t b = k - 1; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
    }
    bits += " " + std::string(static_cast<size_t>(BitCeilLog2(fill)), '0');
  }
  std::vector<uint8_t> block(65536);
  for (size_t i = 0; i < block.size(); i += 2) {
    block[i] = 'x';
    block[i + 1] = 'y';
  }
  EXPECT_EQ(Compressed(block), Bits(bits));
  EXPECT_EQ(Decompressed(Bits(bits), 65536), block);
}

TEST(Lz77Format, BitLogarithms) {
  EXPECT_EQ(BitCeilLog2(0), -1);
  EXPECT_EQ(BitCeilLog2(-5), -1);
  EXPECT_EQ(BitCeilLog2(1), 0);
  EXPECT_EQ(BitCeilLog2(2), 1);
  EXPECT_EQ(BitCeilLog2(3), 2);
  EXPECT_EQ(BitCeilLog2(65536), 16);
  EXPECT_EQ(BitCeilLog2(65535), 16);
  EXPECT_EQ(BitFloorLog2(0), -1);
  EXPECT_EQ(BitFloorLog2(1), 0);
  EXPECT_EQ(BitFloorLog2(3), 1);
  EXPECT_EQ(BitFloorLog2(32767), 14);
}

}  // namespace
