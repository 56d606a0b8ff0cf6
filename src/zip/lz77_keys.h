// The encoder's longer keys: a candidate whose first K bytes match is found
// on the chain of their K-byte hash. A hash only narrows the walk; every
// hit is compared byte for byte.
#pragma once

#include <cstdint>
#include <cstring>

// Key widths, narrowest first. A match of length M is on the chain of every
// width up to M.
inline constexpr int32_t kKeyWidths[] = {3, 4, 8, 16, 32};
inline constexpr int32_t kKeyLevels = 5;
// Hash bits per width. The wide keys are looked at only after the narrow
// ones matched, so smaller tables serve them and keep the encoder's tables
// within the cache.
inline constexpr int32_t kKeyBits[] = {16, 16, 14, 14, 14};
inline constexpr int32_t kKeyHeadStart[] = {0, 1 << 16, 2 << 16, (2 << 16) + (1 << 14),
                                            (2 << 16) + (2 << 14)};
inline constexpr int32_t kKeyHeadCount = (2 << 16) + (3 << 14);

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

// Hash of the first kKeyWidths[level] bytes at p, kKeyBits[level] wide.
template <int32_t level>
inline uint32_t KeyOf(const uint8_t* p) {
  constexpr int32_t width = kKeyWidths[level];
  if constexpr (width == 3) {
    return ((p[0] | (p[1] << 8) | (p[2] << 16)) * 2654435761u) >> (32 - kKeyBits[level]);
  } else if constexpr (width == 4) {
    return (Load32(p) * 2654435761u) >> (32 - kKeyBits[level]);
  } else {
    uint64_t h = 0;
    for (int32_t at = 0; at < width; at += 8) h = (h ^ Load64(p + at)) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(h >> (64 - kKeyBits[level]));
  }
}

// Whether the first kKeyWidths[level] bytes at a and b are equal.
template <int32_t level>
inline bool SameKey(const uint8_t* a, const uint8_t* b) {
  constexpr int32_t width = kKeyWidths[level];
  if constexpr (width == 3) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
  } else if constexpr (width == 4) {
    return Load32(a) == Load32(b);
  } else {
    uint64_t d = 0;
    for (int32_t at = 0; at < width; at += 8) d |= Load64(a + at) ^ Load64(b + at);
    return d == 0;
  }
}
