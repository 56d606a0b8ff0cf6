/*
 * Translates script addresses into host pointers over either the data segment or the block table.
 * Every access funnels through BasedData, directly or via Translate or DirectData, and BasedData
 * does the final bounds check. Blocks occupy fixed slots whose addresses are computed from the
 * slot number. The table's bytes and count track the live totals that AllocateVmBlock checks
 * against the caps.
 */
#include "vm/data_memory.h"

#include <new>

#include "vm/numeric.h"
#include "vm/vm_state.h"

namespace {

uint64_t LoadLittleEndian(const uint8_t* p, uint32_t width) {
  uint64_t v = 0;
  // Bytes are assembled from the highest index down: {01, 02} at width 2 gives 0x0201.
  for (uint32_t i = width; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

void StoreLittleEndian(uint8_t* p, uint32_t width, uint64_t v) {
  for (uint32_t i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// data[base + offset .. + length), or null when any byte lies outside. The
// offset may be any 64-bit value a script brings, so the sum is checked too.
uint8_t* BasedData(VmMemory& memory, int32_t base, int64_t offset, uint64_t length) {
  int64_t index;
  // A negative or overflowing base + offset is rejected. For example, base -8 with offset 4 gives
  // -4, which returns null.
  if (__builtin_add_overflow(int64_t{base}, offset, &index) || index < 0) return nullptr;
  const uint64_t size = memory.data.size();
  // Split into two comparisons so that index + length cannot overflow. With size 100 and index 96,
  // length 4 fits; length 5 gives null.
  if (static_cast<uint64_t>(index) > size || length > size - static_cast<uint64_t>(index)) return nullptr;
  return memory.data.data() + index;
}

// Direct data access: the bounds check comes before the base is added, and
// the based bytes must lie in the data as well.
uint8_t* DirectData(VmMemory& memory, int32_t base, uint32_t offset, uint32_t width) {
  // Summed in 64 bits: offset 0xFFFFFFFF with width 8 would wrap in 32 bits.
  if (static_cast<uint64_t>(offset) + width - 1 > memory.dataLimit) return nullptr;
  return BasedData(memory, base, offset, width);
}

// The one translation of an address; null when the access does not fit.
uint8_t* Translate(VmState& vm, uint32_t a, uint32_t width, bool write) {
  VmMemory& memory = vm.memory;
  int32_t signedA = static_cast<int32_t>(a);
  // Negative signed addresses still count as data offsets and reach the data only if the base
  // brings them back in range. For example, writeBase 16 with a = -8 gives index 8.
  if (signedA < 0 || a <= memory.dataLimit)
    return BasedData(memory, write ? memory.writeBase : memory.readBase, signedA, width);
  // Addresses above the data limit but below kVmBlockFirst name nothing.
  if (a < kVmBlockFirst) return nullptr;
  // For example, a = 0x40100010 gives slot 1, offset 0x10.
  uint32_t slot = (a - kVmBlockFirst) / kVmBlockStride;
  uint32_t offset = (a - kVmBlockFirst) % kVmBlockStride;
  if (slot >= kVmMaxBlocks) return nullptr;
  VmBlock& block = vm.blocks.slots[slot];
  // The whole width must lie inside the block: size 16, offset 12 and width 8 reach 20, which
  // returns null.
  if (!block.bytes || static_cast<uint64_t>(offset) + width > block.size) return nullptr;
  return block.bytes.get() + offset;
}

bool WidthOfSize(uint32_t s, uint32_t* width) {
  // s = 0..3 maps to widths 1, 2, 4 and 8.
  if (s > 3) return false;
  *width = 1u << s;
  return true;
}

}  // namespace

uint32_t AllocateVmBlock(VmState& vm, uint64_t size) {
  VmBlockTable& blocks = vm.blocks;
  // Because size is at most the stride, the cap sum cannot overflow.
  if (size == 0 || size > kVmBlockStride || blocks.bytes + size > kVmMaxBlockBytes) return 0;
  for (uint32_t slot = 0; slot < kVmMaxBlocks; ++slot) {
    VmBlock& block = blocks.slots[slot];
    if (block.bytes) continue;
    // The () zero-fills the new array; a failed allocation returns 0 with the counters untouched.
    block.bytes.reset(new (std::nothrow) uint8_t[size]());
    if (!block.bytes) return 0;
    block.size = static_cast<uint32_t>(size);
    blocks.bytes += size;
    ++blocks.count;
    // kVmBlockFirst is non-zero, so 0 never names a block and can signal failure.
    return kVmBlockFirst + slot * kVmBlockStride;
  }
  return 0;
}

void ReleaseVmBlock(VmState& vm, uint32_t a) {
  VmBlockTable& blocks = vm.blocks;
  // Only a block's start address releases it; an interior address is ignored.
  if (a < kVmBlockFirst || (a - kVmBlockFirst) % kVmBlockStride != 0) return;
  uint32_t slot = (a - kVmBlockFirst) / kVmBlockStride;
  if (slot >= kVmMaxBlocks || !blocks.slots[slot].bytes) return;
  blocks.bytes -= blocks.slots[slot].size;
  --blocks.count;
  // Assigning an empty VmBlock frees the array through its unique_ptr.
  blocks.slots[slot] = VmBlock{};
}

void ReleaseAllVmBlocks(VmState& vm) {
  VmBlockTable& blocks = vm.blocks;
  for (VmBlock& block : blocks.slots) block = VmBlock{};
  blocks.bytes = 0;
  blocks.count = 0;
}

uint32_t VmBlockCount(const VmState& vm) { return vm.blocks.count; }

int64_t ReadMemoryInt(VmState& vm, uint32_t a, uint32_t s) {
  uint32_t width;
  if (!WidthOfSize(s, &width)) return 0;
  const uint8_t* p = Translate(vm, a, width, false);
  // Zero-extended: a one-byte 0xFF reads as 255.
  return p ? static_cast<int64_t>(LoadLittleEndian(p, width)) : 0;
}

double ReadMemoryDouble(VmState& vm, uint32_t a, uint32_t s) {
  // s is only validated here; a double is always read as eight bytes.
  if (s > 3) return 0.0;
  const uint8_t* p = Translate(vm, a, 8, false);
  return p ? vmnum::BitsToDouble(static_cast<int64_t>(LoadLittleEndian(p, 8))) : 0.0;
}

void WriteMemoryInt(VmState& vm, uint32_t a, uint32_t s, int64_t v) {
  uint32_t width;
  if (!WidthOfSize(s, &width)) return;
  if (uint8_t* p = Translate(vm, a, width, true)) StoreLittleEndian(p, width, static_cast<uint64_t>(v));
}

void WriteMemoryDouble(VmState& vm, uint32_t a, uint32_t s, double d) {
  if (s > 3) return;
  if (uint8_t* p = Translate(vm, a, 8, true))
    StoreLittleEndian(p, 8, static_cast<uint64_t>(vmnum::DoubleToBits(d)));
}

bool ReadDataBytes(VmState& vm, uint32_t offset, uint32_t width, int64_t* v) {
  // DirectData checks the offset against dataLimit before the base is added.
  const uint8_t* p = DirectData(vm.memory, vm.memory.readBase, offset, width);
  if (!p) return false;
  *v = static_cast<int64_t>(LoadLittleEndian(p, width));
  return true;
}

bool WriteDataBytes(VmState& vm, uint32_t offset, uint32_t width, int64_t v) {
  uint8_t* p = DirectData(vm.memory, vm.memory.writeBase, offset, width);
  if (!p) return false;
  StoreLittleEndian(p, width, static_cast<uint64_t>(v));
  return true;
}

uint8_t* WritableDataRange(VmState& vm, int64_t offset, uint64_t length) {
  // Only the segment size bounds this range; dataLimit is not consulted.
  return BasedData(vm.memory, vm.memory.writeBase, offset, length);
}
