// Round trips over blocks of every shape and size, each stream checked
// against a plain, slow encoder that walks every candidate the way the
// format's encoder is defined (the codec reaches the same answer by a
// faster route, and must not write a different stream).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "zip/lz77.h"
#include "zip/test_blocks.h"

namespace {

// Every earlier occurrence of a pair is a candidate, a run of equal bytes
// once from its start; newest first, only a strictly longer match wins.
std::vector<uint8_t> ReferenceCompress(const std::vector<uint8_t>& s) {
  const int L = static_cast<int>(s.size());
  std::map<int, std::vector<int>> chains;  // per pair, oldest first
  std::map<int, int> newestRunEnd;
  std::vector<bool> bits;
  int fill = 0;
  auto key = [&](int p) { return s[p] * 256 + s[p + 1]; };
  auto enter = [&](int count) {
    for (int j = 0; j < count; ++j) {
      if (++fill < 2) continue;
      const int p = fill - 2;
      const int k = key(p);
      const bool equal = s[p] == s[p + 1];
      if (equal && !chains[k].empty() && newestRunEnd.at(k) == p - 1) {
        newestRunEnd[k] = p;
        continue;
      }
      chains[k].push_back(p);
      if (equal) newestRunEnd[k] = p;
    }
  };
  auto put = [&](uint32_t v, int n) {
    for (int b = n - 1; b >= 0; --b) bits.push_back((v >> b) & 1);
  };
  auto ceilLog2 = [](int n) {
    int w = 0;
    while ((1 << w) < n) ++w;
    return w;
  };
  int i = 0;
  while (i < L) {
    if (static_cast<int>(bits.size() / 8) >= L) return {};
    if (i < L - 1 && !chains[key(i)].empty()) {
      const std::vector<int>& c = chains[key(i)];
      int bestPos = c.back();
      int bestLen = 2;
      for (auto it = c.rbegin(); it != c.rend(); ++it) {
        const int limit = std::min(L - i, fill - *it);
        int len = 2;
        while (len < limit && s[i + len] == s[*it + len]) ++len;
        if (len > bestLen) {
          bestLen = len;
          bestPos = *it;
        }
      }
      put(1, 1);
      if (bestLen == 2) {
        put(0, 1);
      } else {
        const int m = bestLen - 1;
        int k = 0;
        while ((2 << k) <= m) ++k;
        for (int j = 0; j < k; ++j) put(1, 1);
        put(0, 1);
        put(static_cast<uint32_t>(m - (1 << k)), k);
      }
      put(static_cast<uint32_t>(bestPos), ceilLog2(fill));
      enter(bestLen);
      i += bestLen;
    } else {
      put(0, 1);
      put(s[i], 8);
      enter(1);
      ++i;
    }
  }
  const size_t size = (bits.size() + 7) / 8;
  if (size >= static_cast<size_t>(L)) return {};
  std::vector<uint8_t> out(size, 0);
  for (size_t b = 0; b < bits.size(); ++b)
    if (bits[b]) out[b / 8] |= static_cast<uint8_t>(0x80 >> (b % 8));
  return out;
}

struct Shape {
  const char* name;
  std::vector<uint8_t> (*make)(size_t, uint32_t);
};

class Lz77Shape : public ::testing::TestWithParam<Shape> {};

// One codec for all sizes: each call must start from a clean window.
TEST_P(Lz77Shape, MatchesTheReferenceAndRestoresTheBlock) {
  const Shape& shape = GetParam();
  CCompressLZ77 codec;
  for (size_t size : {1, 2, 3, 4, 5, 9, 17, 100, 255, 1000, 4096, 30011, 65535, 65536}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> block = shape.make(size, static_cast<uint32_t>(size));
    const int32_t length = static_cast<int32_t>(size);
    std::vector<uint8_t> room(size + 8);
    const int32_t n = codec.Compress(block.data(), length, room.data(),
                                     static_cast<int32_t>(room.size()));
    ASSERT_GE(n, 0);
    ASSERT_LT(n, length);
    const std::vector<uint8_t> stream(room.begin(), room.begin() + n);
    ASSERT_EQ(stream, ReferenceCompress(block));
    if (n == 0) continue;

    // Exact-size buffers: a read or write past either is a sanitizer fault.
    std::vector<uint8_t> out(size);
    ASSERT_TRUE(codec.Decompress(out.data(), length, stream.data(), n));
    ASSERT_EQ(out, block);

    // The writer keeps within the room it is given: one byte short is "not
    // shorter", exactly enough gives the same stream.
    std::vector<uint8_t> tight(static_cast<size_t>(n));
    EXPECT_EQ(codec.Compress(block.data(), length, tight.data(), n - 1), 0);
    EXPECT_EQ(codec.Compress(block.data(), length, tight.data(), n), n);
    EXPECT_EQ(tight, stream);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Lz77Shape,
                         ::testing::Values(Shape{"Text", test_blocks::Text},
                                           Shape{"Records", test_blocks::Records},
                                           Shape{"Sparse", test_blocks::Sparse},
                                           Shape{"Edited", test_blocks::Edited},
                                           Shape{"FourSymbols", test_blocks::FourSymbols},
                                           Shape{"Mixed", test_blocks::Mixed},
                                           Shape{"Random", test_blocks::Random}),
                         [](const auto& info) { return std::string(info.param.name); });

// Many small blocks: the search's shortcuts meet every kind of tie.
TEST(Lz77RoundTrip, ManySmallBlocksMatchTheReference) {
  CCompressLZ77 codec;
  for (uint32_t seed = 0; seed < 300; ++seed) {
    const std::vector<uint8_t> block = test_blocks::Mixed(1 + seed * 37 % 3000, seed);
    std::vector<uint8_t> room(block.size() + 8);
    const int32_t n = codec.Compress(block.data(), static_cast<int32_t>(block.size()),
                                     room.data(), static_cast<int32_t>(room.size()));
    ASSERT_GE(n, 0);
    ASSERT_EQ(std::vector<uint8_t>(room.begin(), room.begin() + n), ReferenceCompress(block))
        << "seed " << seed;
  }
}

TEST(Lz77RoundTrip, RandomBytesDoNotShrink) {
  CCompressLZ77 codec;
  const std::vector<uint8_t> block = test_blocks::Random(65536, 7);
  std::vector<uint8_t> room(65536 + 8);
  EXPECT_EQ(codec.Compress(block.data(), 65536, room.data(), 65544), 0);
}

}  // namespace
