// Blocks of the shapes the codec meets, made from a seed: text, fixed-size
// records, sparse data with runs, repeats with small edits, and random
// bytes over small and full alphabets.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace test_blocks {

inline std::vector<uint8_t> Text(size_t size, uint32_t seed) {
  static const char* const kWords[] = {
      "the ", "case ", "board ", "problem ", "risk ", "of ", "and ", "report, ",
      "供应链", "风险", "评估", "项目", "进度。", "客户", "\n", "2023-09-14 "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const std::string w = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(size);
  return out;
}

// 24-byte entries: an offset that grows, a small type, an addend.
inline std::vector<uint8_t> Records(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size, 0);
  uint64_t offset = 0x3d000 + seed;
  for (size_t at = 0; at + 24 <= size; at += 24) {
    offset += 8 * (1 + rng() % 3);
    for (int b = 0; b < 8; ++b) out[at + b] = static_cast<uint8_t>(offset >> (8 * b));
    out[at + 8] = static_cast<uint8_t>(rng() % 4 == 0 ? 6 : 8);
    for (int b = 16; b < 19; ++b) out[at + b] = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : 0);
  }
  return out;
}

// Mostly zero, with runs of one value and scattered bytes.
inline std::vector<uint8_t> Sparse(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size, 0);
  for (size_t at = 0; at < size;) {
    const size_t run = 1 + rng() % 40;
    const uint8_t value = rng() % 3 == 0 ? static_cast<uint8_t>(rng()) : 0;
    for (size_t j = 0; j < run && at < size; ++j) out[at++] = value;
    if (at < size && rng() % 2) out[at++] = static_cast<uint8_t>(rng());
  }
  return out;
}

// A random kilobyte repeated with about one byte in a hundred changed.
inline std::vector<uint8_t> Edited(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> base(1024);
  for (auto& b : base) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> out(size);
  for (size_t i = 0; i < size; ++i)
    out[i] = rng() % 100 == 0 ? static_cast<uint8_t>(rng()) : base[i % base.size()];
  return out;
}

// Four symbols: short matches everywhere and long chains of equal pairs.
inline std::vector<uint8_t> FourSymbols(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = static_cast<uint8_t>('a' + rng() % 4);
  return out;
}

inline std::vector<uint8_t> Random(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// Pieces of every shape, some of them copies of earlier pieces: matches of
// every length at every distance, and many equally long ones.
inline std::vector<uint8_t> Mixed(size_t size, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const size_t piece = 1 + rng() % 300;
    if (!out.empty() && rng() % 3 == 0) {
      const size_t from = rng() % out.size();
      for (size_t j = 0; j < piece; ++j) out.push_back(out[from + j % (out.size() - from)]);
      continue;
    }
    std::vector<uint8_t> (*const makers[])(size_t, uint32_t) = {Text, Records, Sparse, Edited,
                                                                 FourSymbols, Random};
    const std::vector<uint8_t> p = makers[rng() % 6](piece, static_cast<uint32_t>(rng()));
    out.insert(out.end(), p.begin(), p.end());
  }
  out.resize(size);
  return out;
}

}  // namespace test_blocks
