// The encoder: at each position the longest match among all earlier
// occurrences of the pair there (the newest on a tie), else a literal.
#include <algorithm>
#include <bit>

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
    if (const uint64_t d = Load64(block + position + n) ^ Load64(block + candidate + n); d != 0) {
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

// Whether some candidate matches at least the key's width with room for it
// before the token. The newest such candidate is normally the chain's head.
template <int32_t level>
bool CCompressLZ77::HasKeyMatch(const uint8_t* block, int32_t position) const {
  constexpr int32_t width = kKeyWidths[level];
  const uint8_t* here = block + position;
  for (uint32_t n = keyHeads[kKeyHeadStart[level] + KeyOf<level>(here)]; n != 0;
       n = keyNext[level * 65536 + n]) {
    const int32_t candidate = nodes[n].position;
    if (windowFill - candidate >= width && SameKey<level>(block + candidate, here)) return true;
  }
  return false;
}

// The longest match of at least the key's width among the chain's
// candidates, newest on a tie, as a walk of the whole pair chain would give
// it; 0 when there is none. upper is a length no candidate can pass (the
// block's end, or the next wider key has no match), so reaching it ends the
// walk. A candidate is skipped unchanged when its limit is not above the
// best or it differs at the best length: it cannot be longer.
template <int32_t level>
int32_t CCompressLZ77::WalkKeyChain(const uint8_t* block, int32_t position, int32_t most,
                                    int32_t upper, int32_t* outPosition) const {
  constexpr int32_t width = kKeyWidths[level];
  const uint8_t* here = block + position;
  int32_t best = width - 1;
  for (uint32_t n = keyHeads[kKeyHeadStart[level] + KeyOf<level>(here)]; n != 0;
       n = keyNext[level * 65536 + n]) {
    const int32_t candidate = nodes[n].position;
    const int32_t limit = std::min(most, windowFill - candidate);
    if (limit <= best || block[candidate + best] != here[best]) continue;
    // Another key's hash may share the chain: compare the first bytes.
    if (!SameKey<level>(block + candidate, here)) continue;
    const int32_t matched = MatchLength(block, position + most, position, candidate);
    if (matched > best) {
      best = matched;
      *outPosition = candidate;
      if (best >= upper) break;
    }
  }
  return best >= width ? best : 0;
}

// A match of M >= 3 bytes is on the chain of every key width up to M. So
// the widest key with a match holds the longest match, and its chain walked
// newest first gives the newest of the longest. With no match of 3 bytes
// every candidate matches just the pair, and the pair chain's newest node
// wins. The climb stops at the first width without a match, so a position
// with no long match costs one or two short walks.
int32_t CCompressLZ77::FindLongestMatch(const uint8_t* block, int32_t length, int32_t position,
                                        int32_t* outPosition, int32_t* outLength) const {
  const uint32_t h = heads[block[position] * 256 + block[position + 1]];
  if (h == 0) return 0;
  const int32_t most = length - position;
  static_assert(kKeyLevels == 5);
  int32_t top = -1;  // widest level with a match
  if (most >= kKeyWidths[0] && HasKeyMatch<0>(block, position)) {
    top = 0;
    if (most >= kKeyWidths[1] && HasKeyMatch<1>(block, position)) {
      top = 1;
      if (most >= kKeyWidths[2] && HasKeyMatch<2>(block, position)) {
        top = 2;
        if (most >= kKeyWidths[3] && HasKeyMatch<3>(block, position)) {
          top = 3;
          if (most >= kKeyWidths[4] && HasKeyMatch<4>(block, position)) top = 4;
        }
      }
    }
  }
  // No candidate reaches the next wider key.
  auto upper = [&](int32_t level) {
    return level + 1 == kKeyLevels ? most : std::min(most, kKeyWidths[level + 1] - 1);
  };
  int32_t found = 2;
  switch (top) {
    case 0: found = WalkKeyChain<0>(block, position, most, upper(0), outPosition); break;
    case 1: found = WalkKeyChain<1>(block, position, most, upper(1), outPosition); break;
    case 2: found = WalkKeyChain<2>(block, position, most, upper(2), outPosition); break;
    case 3: found = WalkKeyChain<3>(block, position, most, upper(3), outPosition); break;
    case 4: found = WalkKeyChain<4>(block, position, most, upper(4), outPosition); break;
    default: *outPosition = nodes[h].position; break;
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
