// The opcode table: one row for every opcode that has an operand format,
// with that format and the opcode's handler. The decoder's format lookup
// and the interpreter's handler lookup are both built from it at compile
// time, so the two cannot disagree about which opcodes exist.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "vm/handlers.h"
#include "vm/opcodes.h"

struct VmOpcodeRow {
  uint16_t opcode;
  VmFormat format;
  VmHandler handler;  // OpNothing: the instruction decodes and does nothing
};

// ORDER OPCODE: ascending, one row per opcode (the effects are listed with
// VmOpcode). Rows with OpNothing decode and do nothing; 2B is one of them:
// it is encoded as a condition tree but would evaluate an operand list,
// which it does not have.
inline constexpr VmOpcodeRow kVmOpcodeTable[] = {
    {kVmOpMove, kVmFormatTwo, OpMove},
    {kVmOpMove1, kVmFormatTwo, OpMove1},
    {kVmOpMove2, kVmFormatTwo, OpMove2},
    {kVmOpMove4, kVmFormatTwo, OpMove4},
    {kVmOpExchange, kVmFormatTwo, OpExchange},
    {kVmOpAnd, kVmFormatTwo, OpAnd},
    {kVmOpOr, kVmFormatTwo, OpOr},
    {kVmOpXor, kVmFormatTwo, OpXor},
    {kVmOpNot, kVmFormatOne, OpNot},
    {kVmOpIncrement, kVmFormatOne, OpIncrement},
    {kVmOpDecrement, kVmFormatOne, OpDecrement},
    {kVmOpAdd, kVmFormatTwo, OpAdd},
    {kVmOpSubtract, kVmFormatTwo, OpSubtract},
    {kVmOpMultiply, kVmFormatTwo, OpMultiply},
    {kVmOpDivide, kVmFormatTwo, OpDivide},
    {kVmOpRotate, kVmFormatTwo, OpRotate},
    {kVmOpShift, kVmFormatTwo, OpShift},
    {kVmOpCloseIfZero, kVmFormatOne, OpCloseIfZero},
    {kVmOpSleep, kVmFormatOne, OpSleep},
    {kVmOpPush, kVmFormatOne, OpPush},
    {kVmOpPushAll, kVmFormatNoOperand, OpPushAll},
    {kVmOpPop, kVmFormatOne, OpPop},
    {kVmOpPopAll, kVmFormatNoOperand, OpPopAll},
    {kVmOpJump, kVmFormatOne, OpJump},
    {kVmOpCall, kVmFormatOne, OpCall},
    {kVmOpReturn, kVmFormatNoOperand, OpReturn},
    {kVmOpJumpIf, kVmFormatTarget, OpJumpIf},
    {kVmOpCallIf, kVmFormatTarget, OpCallIf},
    {kVmOpListInt, kVmFormatList, OpListInt},
    {kVmOpListFloat, kVmFormatList, OpListFloat},
    {kVmOpAllocate, kVmFormatTwo, OpAllocate},
    {kVmOpRelease, kVmFormatOne, OpRelease},
    {kVmOpAbs, kVmFormatTwo, OpAbs},
    {kVmOpFabs, kVmFormatTwo, OpFabs},
    {0x25, kVmFormatTree, OpNothing},
    {0x26, kVmFormatTree, OpNothing},
    {0x27, kVmFormatTree, OpNothing},
    {kVmOpEvaluate, kVmFormatOne, OpNothing},
    {kVmOpReadBase, kVmFormatOne, OpReadBase},
    {kVmOpWriteBase, kVmFormatOne, OpWriteBase},
    {kVmOpTreeList, kVmFormatTree, OpNothing},
    {0x2C, kVmFormatTree, OpNothing},
    {0x2D, kVmFormatTree, OpNothing},
    {0x2E, kVmFormatTree, OpNothing},
    {0x2F, kVmFormatTree, OpNothing},
    {0x30, kVmFormatTree, OpNothing},
    {0x31, kVmFormatTree, OpNothing},
    {0x32, kVmFormatTree, OpNothing},
    {kVmOpCondition, kVmFormatTree, OpCondition},
    {0x34, kVmFormatNoOperand, OpNothing},
    {0x35, kVmFormatNoOperand, OpNothing},
    {0x36, kVmFormatTree, OpNothing},
    {0x37, kVmFormatTree, OpNothing},
    {0x3D, kVmFormatOne, OpNothing},
    {0x3E, kVmFormatOne, OpNothing},
    {0x3F, kVmFormatOne, OpNothing},
    {0x47, kVmFormatNoOperand, OpNothing},
    {0x48, kVmFormatNoOperand, OpNothing},
    {0x49, kVmFormatNoOperand, OpNothing},
    {kVmOpGuard, kVmFormatTarget, OpGuard},
    {kVmOpUnguard, kVmFormatOne, OpUnguard},
    {0x5B, kVmFormatNoOperand, OpNothing},
    {0x5F, kVmFormatTarget, OpNothing},
    {0x60, kVmFormatTarget, OpNothing},
    {0x61, kVmFormatTwo, OpNothing},
    {0x64, kVmFormatTwo, OpNothing},
    {kVmOpVerdictYes, kVmFormatNoOperand, OpVerdictYes},
    {kVmOpGraphQuery, kVmFormatTarget, VmGraphQuery},
    {0x69, kVmFormatTwo, OpNothing},
    {0x6A, kVmFormatTwo, OpNothing},
    {kVmOpStop, kVmFormatNoOperand, OpStop},
    {0x83, kVmFormatList, OpNothing},
    {kVmOpVerdictNo, kVmFormatNoOperand, OpVerdictNo},
    {kVmOpClearSmall, kVmFormatTwo, OpClearSmall},
    {kVmOpLoop, kVmFormatTwo, OpLoop},
    {kVmOpRepeatCall, kVmFormatTwo, OpRepeatCall},
};

namespace vmtable {

constexpr int16_t kNoRow = -1;

using RowLookup = std::array<int16_t, kVmOpcodeSlots>;
using FormatLookup = std::array<VmFormat, kVmOpcodeSlots>;
using HandlerLookup = std::array<VmHandler, kVmOpcodeSlots>;

constexpr bool RowsAscend() {
  int previous = -1;
  for (const VmOpcodeRow& row : kVmOpcodeTable) {
    if (row.opcode <= previous || row.opcode >= kVmOpcodeSlots) return false;
    previous = row.opcode;
  }
  return true;
}
static_assert(RowsAscend(), "opcode rows must ascend, one per opcode below 256");

// The row of each opcode, or kNoRow.
constexpr RowLookup BuildRows() {
  RowLookup rows{};
  rows.fill(kNoRow);
  for (std::size_t i = 0; i < std::size(kVmOpcodeTable); ++i) rows[kVmOpcodeTable[i].opcode] = static_cast<int16_t>(i);
  return rows;
}
inline constexpr RowLookup kRowOf = BuildRows();

constexpr FormatLookup BuildFormats() {
  FormatLookup formats{};  // kVmFormatNone
  for (const VmOpcodeRow& row : kVmOpcodeTable) formats[row.opcode] = row.format;
  return formats;
}

// Taken through kRowOf, the map the assertion below checks against the
// formats.
constexpr HandlerLookup BuildHandlers() {
  HandlerLookup handlers{};
  for (int op = 0; op < kVmOpcodeSlots; ++op)
    handlers[op] = kRowOf[op] == kNoRow ? OpNothing : kVmOpcodeTable[kRowOf[op]].handler;
  return handlers;
}

}  // namespace vmtable

// The operand format of each opcode (word >> 3 below 256); kVmFormatNone
// for opcodes without a row, which decode as opcode 0.
inline constexpr vmtable::FormatLookup kVmFormatOf = vmtable::BuildFormats();
// The handler of each opcode; OpNothing for opcode 0 and the opcodes
// without a row.
inline constexpr vmtable::HandlerLookup kVmHandlerOf = vmtable::BuildHandlers();

namespace vmtable {

// An opcode has a handler row exactly when it has a format, and each row is
// found where it was written.
constexpr bool LookupsAgree() {
  for (int op = 0; op < kVmOpcodeSlots; ++op)
    if ((kVmFormatOf[op] != kVmFormatNone) != (kRowOf[op] != kNoRow)) return false;
  for (std::size_t i = 0; i < std::size(kVmOpcodeTable); ++i) {
    const VmOpcodeRow& row = kVmOpcodeTable[i];
    if (kVmFormatOf[row.opcode] != row.format || kRowOf[row.opcode] != static_cast<int16_t>(i)) return false;
  }
  return true;
}
static_assert(LookupsAgree(), "the decoder's formats and the interpreter's handlers disagree");

}  // namespace vmtable

// The format of a word's opcode (word >> 3, 0..8191).
inline VmFormat VmOpcodeFormat(uint32_t opcode) {
  return opcode < kVmOpcodeSlots ? kVmFormatOf[opcode] : kVmFormatNone;
}
