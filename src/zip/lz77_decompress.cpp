// The decoder. Packages arrive from the network, so every token is checked
// before it is acted on: the stream is never read past its length, a
// reference must copy only bytes already produced, and nothing is written
// past the block.
#include <bit>
#include <cstring>

#include "zip/bit_log.h"
#include "zip/lz77.h"

namespace {

// Stream bits, most significant first. The buffer holds `count` valid bits
// at its top; below them are either zeros or the stream's own next bits,
// so loading overlapping words is harmless.
class BitReader {
 public:
  BitReader(const uint8_t* stream, int32_t streamLength)
      : stream_(stream), length_(streamLength) {}

  // Tops the buffer up to at least 56 bits while the stream lasts; a token
  // is at most 1 + 31 + 16 = 48 bits.
  void Refill() {
    if (streamByte_ + 8 <= length_) {
      uint64_t word;
      std::memcpy(&word, stream_ + streamByte_, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      buffer_ |= word >> count_;
      const int32_t taken = (63 - count_) >> 3;
      streamByte_ += taken;
      count_ += taken * 8;
      return;
    }
    while (count_ <= 56 && streamByte_ < length_) {
      buffer_ |= static_cast<uint64_t>(stream_[streamByte_++]) << (56 - count_);
      count_ += 8;
    }
  }

  int32_t count() const { return count_; }
  uint64_t buffer() const { return buffer_; }

  // 1 <= n <= count().
  uint32_t Take(int32_t n) {
    const uint32_t v = static_cast<uint32_t>(buffer_ >> (64 - n));
    buffer_ <<= n;
    count_ -= n;
    return v;
  }

 private:
  const uint8_t* stream_;
  int32_t length_;
  int32_t streamByte_ = 0;
  uint64_t buffer_ = 0;
  int32_t count_ = 0;
};

}  // namespace

bool CCompressLZ77::Decompress(uint8_t* destination, int32_t length, const uint8_t* stream,
                               int32_t streamLength) {
  if (length < 0 || length > kMaxBlock) return false;
  if (length > 0 && (destination == nullptr || stream == nullptr || streamLength <= 0))
    return false;
  BitReader in(stream, streamLength);
  // The block being produced and its fill, kept in locals so the loop runs
  // from registers.
  uint8_t* const out = destination;
  int32_t fill = 0;

  while (fill < length) {
    in.Refill();
    if (in.count() < 1) return false;
    if ((in.buffer() >> 63) == 0) {
      if (in.count() < 9) return false;
      out[fill++] = static_cast<uint8_t>(in.Take(9));
      continue;
    }
    in.Take(1);
    // Length code: k ones up to a zero. No match in a 65536-byte block has
    // k above 15 (k = 16 already means 65537 bytes).
    const int32_t k = std::countl_one(in.buffer());
    if (k > 15 || in.count() < 2 * k + 1) return false;
    in.Take(k + 1);
    int32_t matched = 2;
    if (k > 0) matched = (1 << k) + 1 + static_cast<int32_t>(in.Take(k));
    // The width of P needs at least two bytes behind the token; a width of
    // 0 or -1 would be a reference to nothing.
    if (fill < 2) return false;
    const int32_t width = BitCeilLog2(fill);
    if (in.count() < width) return false;
    const int32_t position = static_cast<int32_t>(in.Take(width));
    if (matched > length - fill || position + matched > fill) return false;
    // Source and target never overlap: the source ends at or before fill.
    // A short copy moves 16 bytes at once when the block has room for them;
    // the bytes past the match are rewritten by the tokens that follow.
    if (matched <= 16 && length - fill >= 16) {
      uint8_t chunk[16];
      std::memcpy(chunk, out + position, 16);
      std::memcpy(out + fill, chunk, 16);
    } else {
      std::memcpy(out + fill, out + position, static_cast<size_t>(matched));
    }
    fill += matched;
  }
  return true;
}
