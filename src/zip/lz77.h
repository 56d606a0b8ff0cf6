// CCompressLZ77: the block codec of the update packages.
//
// Stream format (read and written most significant bit first, bytes in
// ascending order, numbers most significant bit first):
//
//   literal         0  b7..b0
//   back-reference  1  <length code of M>  <P in ceil(log2 F) bits>
//
//   length code     M = 2:  0
//                   M >= 3: k ones, a zero, then m - 2^k in k bits,
//                           where m = M - 1 and k = floor(log2 m)
//
// P is the absolute block offset of the first byte to copy and F the number
// of bytes produced before the token. The copied bytes lie wholly before the
// token, so a reference never overlaps its own output. Spare low bits of the
// last byte are written as zero and ignored when read.
//
// Which of the valid streams the encoder writes is fixed too, so its search
// is exact: every earlier occurrence of the two-byte pair at the cursor is a
// candidate (a run of one byte value counting once, from its start), the
// longest match wins and among equal lengths the newest. More chains over
// the same candidates, keyed by hashes of their first 3, 4, 8, 16 and 32
// bytes, find that answer without walking every occurrence of a common
// pair.
#pragma once

#include <cstdint>
#include <memory>

#include "zip/compress.h"

class CCompressLZ77 final : public CCompress {
 public:
  static constexpr int32_t kMaxBlock = 65536;

  CCompressLZ77();
  ~CCompressLZ77() override;

  int32_t Compress(const uint8_t* source, int32_t length, uint8_t* destination,
                   int32_t destinationCapacity) override;
  bool Decompress(uint8_t* destination, int32_t length, const uint8_t* stream,
                  int32_t streamLength) override;

 private:
  // One occurrence of a pair. A run of one byte value (pairs a,a at
  // consecutive positions) is a single node from its first position, so
  // runs do not lengthen the chains.
  struct Node {
    uint16_t position;
    uint16_t runEnd;  // last position of the run, for a pair of equal bytes
    uint16_t next;    // next older node of the same pair, 0 = end
  };
  static_assert(sizeof(Node) == 6);

  void Reset();
  void LinkLongerKeys(uint32_t node, int32_t position);
  template <int32_t level>
  void LinkKey(uint32_t node, int32_t position);
  template <int32_t level>
  bool HasKeyMatch(const uint8_t* block, int32_t position) const;
  template <int32_t level>
  int32_t WalkKeyChain(const uint8_t* block, int32_t position, int32_t most, int32_t upper,
                       int32_t* outPosition) const;
  void ScrollWindow(int32_t count);
  void InsertPosition(int32_t position);
  int32_t MatchLength(const uint8_t* block, int32_t length, int32_t position,
                      int32_t candidate) const;
  int32_t FindLongestMatch(const uint8_t* block, int32_t length, int32_t position,
                           int32_t* outPosition, int32_t* outLength) const;
  bool EncodeLength(uint32_t value, int32_t bitCount, bool lengthFlag);
  bool PutBits(uint32_t value, int32_t bitCount);
  bool FlushBits();

  // The encoder's window: the block being compressed, of which windowFill
  // bytes have entered the chains. The decoder keeps its own in locals.
  const uint8_t* window = nullptr;
  int32_t windowLength = 0;  // the whole block, known while compressing
  int32_t windowFill = 0;
  std::unique_ptr<uint16_t[]> heads;  // [a * 256 + b] -> newest node, 0 none
  std::unique_ptr<Node[]> nodes;      // node 0 is never used
  int32_t nextNode = 1;
  // The same nodes chained again per key width (lz77_keys.h): a table of
  // heads and a next link per node for each width. A node whose key would
  // run past the block is not on that width's chain.
  std::unique_ptr<uint16_t[]> keyHeads;
  std::unique_ptr<uint16_t[]> keyNext;

  // Output cursor of Compress: streamByte whole bytes are in destination,
  // streamBit more bits wait in the low end of bitBuffer.
  int32_t streamByte = 0;
  int32_t streamBit = 0;
  uint64_t bitBuffer = 0;
  uint8_t* output = nullptr;
  int32_t outputCapacity = 0;
};
