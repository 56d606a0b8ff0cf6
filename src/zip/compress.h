// The block codec interface: one block of at most 65536 bytes in, a shorter
// stream out, and back. The updater holds a codec through this base.
#pragma once

#include <cstdint>

class CCompress {
 public:
  virtual ~CCompress() = default;

  // Compresses length bytes of source into destination, which holds
  // destinationCapacity bytes. Returns -1 for a block longer than 65536
  // bytes, 0 when the stream would not be shorter than the block or would
  // not fit (store the block raw), else the stream length (< length).
  virtual int32_t Compress(const uint8_t* source, int32_t length, uint8_t* destination,
                           int32_t destinationCapacity) = 0;

  // Produces exactly length bytes into destination from a stream of
  // streamLength bytes. False for a block longer than 65536 bytes and for
  // every stream that does not decode to exactly that many bytes from
  // within its own length.
  virtual bool Decompress(uint8_t* destination, int32_t length, const uint8_t* stream,
                          int32_t streamLength) = 0;
};
