// The encoder: at each position the longest match among all earlier
// occurrences of the pair there (the newest on a tie), else a literal.
#include <algorithm>
#include <bit>
#include <cstring>

#include "zip/bit_log.h"
#include "zip/lz77.h"
#include "zip/lz77_keys.h"

int32_t CCompressLZ77::MatchLength(const uint8_t* block, int32_t length, int32_t position,
                                   int32_t candidate) const {
  // The copy must lie wholly before the token, hence windowFill - candidate.
  const int32_t limit = std::min(length - position, windowFill - candidate);
  int32_t n = 2;
  // Eight bytes at a time; the first differing byte is found from the xor.
  while (n + 8 <= limit) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, block + position + n, 8);
    std::memcpy(&y, block + candidate + n, 8);
    if (const uint64_t d = x ^ y; d != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return n + std::countr_zero(d) / 8;
      else
        return n + std::countl_zero(d) / 8;
    }
    n += 8;
  }
  while (n < limit && block[position + n] == block[candidate + n]) ++n;
  return n;
}

// One width of the search: the longest match of at least that width among
// the chain's candidates, newest on a tie, as a walk of the whole pair
// chain would give it; 0 when there is none. upper is a length no
// candidate can pass (the block's end, or a longer width found nothing),
// so reaching it ends the walk. A candidate is skipped unchanged when its
// limit is not above the best or it differs at the best length: it cannot
// be longer.
template <int32_t level>
int32_t CCompressLZ77::WalkKeyChain(const uint8_t* block, int32_t position, int32_t most,
                                    int32_t upper, int32_t* outPosition) const {
  constexpr int32_t width = kKeyWidths[level];
  const uint8_t* here = block + position;
  int32_t best = width - 1;
  for (uint32_t n = keyHeads[level * 65536 + KeyOf<level>(here)]; n != 0;
       n = keyNext[level * 65536 + n]) {
    const int32_t candidate = nodes[n].position;
    const int32_t limit = std::min(most, windowFill - candidate);
    if (limit <= best || block[candidate + best] != here[best]) continue;
    // Another key's hash may share the chain: compare the first bytes.
    if constexpr (width == 3) {
      if (block[candidate] != here[0] || block[candidate + 1] != here[1]) continue;
    } else {
      if (Load32(block + candidate) != Load32(here)) continue;
    }
    const int32_t matched = MatchLength(block, position + most, position, candidate);
    if (matched > best) {
      best = matched;
      *outPosition = candidate;
      if (best >= upper) break;
    }
  }
  return best >= width ? best : 0;
}

// Every match of M >= 3 bytes is on the chain of each key width up to M, so
// the widest chain with a hit holds the longest match, and walked newest
// first it gives the newest of the longest. With no hit of 3 bytes or more
// every candidate matches just the pair, and the pair chain's newest node
// wins. An empty chain of one width means the wider ones hold no match
// either, so most positions look at one or two heads only.
int32_t CCompressLZ77::FindLongestMatch(const uint8_t* block, int32_t length, int32_t position,
                                        int32_t* outPosition, int32_t* outLength) const {
  const uint32_t h = heads[block[position] * 256 + block[position + 1]];
  if (h == 0) return 0;
  const int32_t most = length - position;
  const uint8_t* here = block + position;
  static_assert(kKeyLevels == 5);
  // The widest width whose chain is not empty (levels run widest first).
  int32_t top = kKeyLevels;
  if (most >= kKeyWidths[4] && keyHeads[4 * 65536 + KeyOf<4>(here)] != 0) {
    top = 4;
    if (most >= kKeyWidths[3] && keyHeads[3 * 65536 + KeyOf<3>(here)] != 0) {
      top = 3;
      if (most >= kKeyWidths[2] && keyHeads[2 * 65536 + KeyOf<2>(here)] != 0) {
        top = 2;
        if (most >= kKeyWidths[1] && keyHeads[1 * 65536 + KeyOf<1>(here)] != 0) {
          top = 1;
          if (most >= kKeyWidths[0] && keyHeads[KeyOf<0>(here)] != 0) top = 0;
        }
      }
    }
  }
  auto upper = [&](int32_t level) {
    return level == 0 ? most : std::min(most, kKeyWidths[level - 1] - 1);
  };
  int32_t found = 0;
  if (top <= 0) found = WalkKeyChain<0>(block, position, most, upper(0), outPosition);
  if (found == 0 && top <= 1) found = WalkKeyChain<1>(block, position, most, upper(1), outPosition);
  if (found == 0 && top <= 2) found = WalkKeyChain<2>(block, position, most, upper(2), outPosition);
  if (found == 0 && top <= 3) found = WalkKeyChain<3>(block, position, most, upper(3), outPosition);
  if (found == 0 && top <= 4) found = WalkKeyChain<4>(block, position, most, upper(4), outPosition);
  if (found == 0) {
    found = 2;
    *outPosition = nodes[h].position;
  }
  *outLength = found;
  return 1;
}

// Appends bits to the stream; false when a byte would land past the
// destination's capacity. bitCount <= 32.
bool CCompressLZ77::PutBits(uint32_t value, int32_t bitCount) {
  bitBuffer = (bitBuffer << bitCount) | value;
  streamBit += bitCount;
  while (streamBit >= 8) {
    if (streamByte >= outputCapacity) return false;
    output[streamByte++] = static_cast<uint8_t>(bitBuffer >> (streamBit - 8));
    streamBit -= 8;
  }
  return true;
}

// Writes the partial last byte, its spare low bits zero.
bool CCompressLZ77::FlushBits() {
  if (streamBit == 0) return true;
  return PutBits(0, 8 - streamBit);
}

bool CCompressLZ77::EncodeLength(uint32_t value, int32_t bitCount, bool lengthFlag) {
  if (!lengthFlag) return PutBits(value, bitCount);
  if (value == 2) return PutBits(0, 1);
  const uint32_t m = value - 1;
  const int32_t k = BitFloorLog2(static_cast<int32_t>(m));
  // k ones, a zero, then m - 2^k in k bits: 2k + 1 <= 31 bits.
  const uint32_t ones = ((1u << k) - 1u) << 1;
  return PutBits((ones << k) | (m - (1u << k)), 2 * k + 1);
}

int32_t CCompressLZ77::Compress(const uint8_t* source, int32_t length, uint8_t* destination,
                                int32_t destinationCapacity) {
  if (length < 0 || length > kMaxBlock) return -1;
  window = source;
  windowLength = length;
  Reset();
  streamByte = 0;
  streamBit = 0;
  bitBuffer = 0;
  output = destination;
  outputCapacity = destination != nullptr ? std::max<int32_t>(destinationCapacity, 0) : 0;

  int32_t i = 0;
  while (i < length) {
    // The stream is already as long as the block.
    if (streamByte >= length) return 0;
    int32_t position = 0;
    int32_t matched = 0;
    if (i < length - 1 && FindLongestMatch(source, length, i, &position, &matched)) {
      // A reference even for two bytes: the pair occurred before.
      if (!PutBits(1, 1) || !EncodeLength(static_cast<uint32_t>(matched), 0, true) ||
          !EncodeLength(static_cast<uint32_t>(position), BitCeilLog2(windowFill), false))
        return 0;
      ScrollWindow(matched);
      i += matched;
    } else {
      // Flag 0 and the byte: nine bits whose top bit is clear.
      if (!PutBits(source[i], 9)) return 0;
      ScrollWindow(1);
      i += 1;
    }
  }
  const int32_t size = streamByte + (streamBit > 0 ? 1 : 0);
  if (size >= length) return 0;
  if (!FlushBits()) return 0;
  return size;
}
