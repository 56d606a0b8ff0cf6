// Streams written out as bits in the tests: "0 01100001 1 0 0" becomes the
// bytes of those bits, most significant first, spare low bits zero.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

inline std::vector<uint8_t> Bits(std::string_view text) {
  std::vector<uint8_t> bytes;
  int n = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) bytes.push_back(0);
    if (c == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return bytes;
}
