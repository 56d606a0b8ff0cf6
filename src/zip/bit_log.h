// Integer logarithms for the width of bit fields in the LZ77 stream.
#pragma once

#include <bit>
#include <cstdint>

// ceil(log2 n); -1 for n <= 0.
inline int32_t BitCeilLog2(int32_t n) {
  if (n <= 0) return -1;
  return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(n) - 1u));
}

// floor(log2 n); -1 for n <= 0.
inline int32_t BitFloorLog2(int32_t n) {
  if (n <= 0) return -1;
  return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(n))) - 1;
}
