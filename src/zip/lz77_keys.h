// The encoder's longer keys: a candidate whose first K bytes match is found
// on the chain of their K-byte hash. A hash only narrows the walk; every
// hit is compared byte for byte.
#pragma once

#include <cstdint>
#include <cstring>

// Key widths, longest first. A match of length M is on the chain of every
// width up to M, so walking from the longest width down, the first width
// with a hit holds the answer.
inline constexpr int32_t kKeyWidths[] = {32, 16, 8, 4, 3};
inline constexpr int32_t kKeyLevels = 5;

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// 16-bit hash of the first kKeyWidths[level] bytes at p.
template <int32_t level>
inline uint32_t KeyOf(const uint8_t* p) {
  constexpr int32_t width = kKeyWidths[level];
  if constexpr (width == 3) {
    return ((p[0] | (p[1] << 8) | (p[2] << 16)) * 2654435761u) >> 16;
  } else if constexpr (width == 4) {
    return (Load32(p) * 2654435761u) >> 16;
  } else {
    uint64_t h = 0;
    for (int32_t at = 0; at < width; at += 8) h = (h ^ Load64(p + at)) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> 48);
  }
}
