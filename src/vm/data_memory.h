// Data memory and allocated blocks, as scripts address them.
//
// A 32-bit address that is negative (taken as signed) or at most the data
// limit is a data offset; anything else names a block from the allocation
// instruction. Blocks are not pointers: they live in a table the VM owns and
// their addresses are handles in a range no data offset reaches (data is
// capped far below it):
//
//   kVmBlockFirst + slot * kVmBlockStride + offset within the block
//
// Every access, whatever its route, is translated once: the base is added in
// 64 bits and the whole width must lie inside the data segment or the block.
// Reads outside give 0 (0.0), writes outside do nothing.
#pragma once

#include <cstdint>
#include <memory>

constexpr uint32_t kVmBlockFirst = 0x40000000u;
constexpr uint32_t kVmBlockStride = 1u << 20;  // also the largest block
constexpr uint32_t kVmMaxBlocks = 256;
constexpr uint64_t kVmMaxBlockBytes = 16u << 20;  // all live blocks together

struct VmBlock {
  std::unique_ptr<uint8_t[]> bytes;  // null: the slot is free
  uint32_t size = 0;
};

// The blocks scripts allocated; emptied by every load.
struct VmBlockTable {
  VmBlock slots[kVmMaxBlocks];
  uint64_t bytes = 0;  // of all live blocks
  uint32_t count = 0;
};

struct VmState;

// The address of a new zero-filled block of size bytes, or 0 when the size
// is 0, above a block's largest size, or beyond the caps.
uint32_t AllocateVmBlock(VmState& vm, uint64_t size);
// Releases the block whose address is exactly a; any other address does
// nothing.
void ReleaseVmBlock(VmState& vm, uint32_t a);
void ReleaseAllVmBlocks(VmState& vm);
uint32_t VmBlockCount(const VmState& vm);

// Through an address (indirect operands, tree dereferences). s is 0..3 for
// 1, 2, 4 or 8 bytes; other sizes read 0 and write nothing. Integer reads
// are zero-extended. Doubles are always eight bytes.
int64_t ReadMemoryInt(VmState& vm, uint32_t a, uint32_t s);
double ReadMemoryDouble(VmState& vm, uint32_t a, uint32_t s);
void WriteMemoryInt(VmState& vm, uint32_t a, uint32_t s, int64_t v);
void WriteMemoryDouble(VmState& vm, uint32_t a, uint32_t s, double d);

// Direct data access (kind 0 operands): done only when offset + width - 1 is
// within the data limit, then translated with the read or write base.
// width is 1, 2, 4 or 8.
bool ReadDataBytes(VmState& vm, uint32_t offset, uint32_t width, int64_t* v);
bool WriteDataBytes(VmState& vm, uint32_t offset, uint32_t width, int64_t v);

// A based range of data memory for bulk copies: the bytes at
// data[base + offset], offset computed in 64 bits; null unless all of them
// lie inside the data segment.
uint8_t* WritableDataRange(VmState& vm, int64_t offset, uint64_t length);
