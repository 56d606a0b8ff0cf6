/*
 * Maps each opcode below 256 to its operand format. The formats are listed as inclusive opcode
 * ranges, which are expanded into a flat table at compile time, so a lookup is a single index.
 * VmOpcodeFormat is the entry point: opcodes in no range get format 0, and any number of 256 or
 * more gets VM_FORMAT_NONE.
 */
#include "vm/opcodes.h"

#include <array>

namespace {

// An inclusive span of opcodes that share one format; {0x69, 0x6A} covers the two opcodes 0x69 and
// 0x6A.
struct FormatRange {
  uint16_t first, last;
  VmFormat format;
};

// Operand formats by opcode; parallel to VmOpcode.
constexpr FormatRange kVmFormats[] = {
    {0x01, 0x08, VM_FORMAT_TWO},  {0x0C, 0x11, VM_FORMAT_TWO},
    {0x21, 0x21, VM_FORMAT_TWO},  {0x23, 0x24, VM_FORMAT_TWO},
    {0x61, 0x61, VM_FORMAT_TWO},  {0x64, 0x64, VM_FORMAT_TWO},
    {0x69, 0x6A, VM_FORMAT_TWO},  {0xDD, 0xDF, VM_FORMAT_TWO},

    {0x09, 0x0B, VM_FORMAT_ONE},  {0x12, 0x14, VM_FORMAT_ONE},
    {0x17, 0x17, VM_FORMAT_ONE},  {0x1A, 0x1B, VM_FORMAT_ONE},
    {0x22, 0x22, VM_FORMAT_ONE},  {0x28, 0x2A, VM_FORMAT_ONE},
    {0x3D, 0x3F, VM_FORMAT_ONE},  {0x52, 0x52, VM_FORMAT_ONE},

    {0x15, 0x15, VM_FORMAT_NO_OPERAND}, {0x18, 0x18, VM_FORMAT_NO_OPERAND},
    {0x1C, 0x1C, VM_FORMAT_NO_OPERAND}, {0x34, 0x35, VM_FORMAT_NO_OPERAND},
    {0x47, 0x49, VM_FORMAT_NO_OPERAND}, {0x5B, 0x5B, VM_FORMAT_NO_OPERAND},
    {0x67, 0x67, VM_FORMAT_NO_OPERAND}, {0x6B, 0x6B, VM_FORMAT_NO_OPERAND},
    {0x84, 0x84, VM_FORMAT_NO_OPERAND},

    {0x1D, 0x1E, VM_FORMAT_TARGET}, {0x51, 0x51, VM_FORMAT_TARGET},
    {0x5F, 0x60, VM_FORMAT_TARGET}, {0x68, 0x68, VM_FORMAT_TARGET},

    {0x1F, 0x20, VM_FORMAT_LIST}, {0x83, 0x83, VM_FORMAT_LIST},

    {0x25, 0x27, VM_FORMAT_TREE}, {0x2B, 0x33, VM_FORMAT_TREE},
    {0x36, 0x37, VM_FORMAT_TREE},
};

constexpr std::array<VmFormat, kVmOpcodeSlots> BuildFormatTable() {
  // Value-initialised, so opcodes in no range stay at format 0; where two ranges overlap, the
  // later one would win.
  std::array<VmFormat, kVmOpcodeSlots> table{};
  for (const FormatRange& r : kVmFormats)
    for (int op = r.first; op <= r.last; ++op) table[op] = r.format;
  return table;
}

constexpr std::array<VmFormat, kVmOpcodeSlots> kFormatByOpcode = BuildFormatTable();

}  // namespace

VmFormat VmOpcodeFormat(uint32_t opcode) {
  return opcode < kVmOpcodeSlots ? kFormatByOpcode[opcode] : VM_FORMAT_NONE;
}
