// The script VM's instruction encoding and its instruction set.
//
// An instruction starts with a little-endian 16-bit word:
//
//   15                              3 2     0
//   +--------------------------------+-------+
//   |            opcode              | mode  |
//   +--------------------------------+-------+
//
// What follows the word depends on the opcode's format (VmFormat):
//
//   two     d1 d2 v1 v2                 one     d1 v1
//   target  d1 d2 v1 v2 xk xv(8)        none    -
//   list    (d t [v])* ... d 0xFF       tree    (d t [v])* ... d 0xFF
//
// An operand descriptor byte d of the two/one/target formats:
//
//    7   6 5   4         0
//   +---+---+---+---------+
//   | - | size  |  kind   |        size 0..3 = 1, 2, 4, 8 bytes
//   +---+-------+---------+        kind 0..7 (VmOperandKind); above 7 fails
//
// In list entries and tree pairs the size takes all three top bits (0..7).
// A value is one byte (a register number) for kinds 3 and 4, else eight bytes.
#pragma once

#include <cstdint>

enum VmOperandKind : uint8_t {
  kVmKindData = 0,         // a data offset; the operand is the data there
  kVmKindImmediate = 1,    // a 64-bit integer
  kVmKindIndirect = 2,     // offset of an 8-byte cell holding an address
  kVmKindRegister = 3,     // a register number
  kVmKindRegIndirect = 4,  // an integer register holding an address
  kVmKindImmediate2 = 5,   // a 64-bit integer, read like kind 1
  kVmKindDouble = 6,       // the bits of a double
  kVmKindRaw = 7,          // no location: the value itself, 0.0 as double
};

// Operand formats (the rows of the opcode table, opcode_table.h, name one
// for every opcode that has one).
enum VmFormat : uint8_t {
  kVmFormatNone = 0,   // no format: decodes as opcode 0, two bytes long
  kVmFormatNoOperand,  // the word only
  kVmFormatOne,
  kVmFormatTwo,
  kVmFormatTarget,
  kVmFormatList,
  kVmFormatTree,
};

// The instruction set: the opcodes that act, and the effect of each. Their
// formats and handlers are in the opcode table (opcode_table.h), which also
// lists by number the opcodes that decode and do nothing (25-27, 2C-32,
// 34-37, 3D-3F, 47-49, 5B, 5F, 60, 61, 64, 69, 6A, 83). Every other opcode
// has no format: it decodes as opcode 0 and does nothing.
// ORDER OPCODE: keep in step with the rows of kVmOpcodeTable.
enum VmOpcode : uint16_t {
  kVmOpNop = 0x00,          // nothing; also every non-start position
  kVmOpMove = 0x01,         // op2 := op1, eight bytes
  kVmOpMove1 = 0x02,        // op2 := op1, one byte
  kVmOpMove2 = 0x03,        // op2 := op1, two bytes
  kVmOpMove4 = 0x04,        // op2 := op1, four bytes
  kVmOpExchange = 0x05,     // op1 <-> op2
  kVmOpAnd = 0x06,          // op2 &= op1
  kVmOpOr = 0x07,           // op2 |= op1
  kVmOpXor = 0x08,          // op2 ^= op1
  kVmOpNot = 0x09,          // op1 := ~op1
  kVmOpIncrement = 0x0A,    // op1 += 1
  kVmOpDecrement = 0x0B,    // op1 -= 1
  kVmOpAdd = 0x0C,          // op2 += op1
  kVmOpSubtract = 0x0D,     // op2 -= op1
  kVmOpMultiply = 0x0E,     // op2 *= op1
  kVmOpDivide = 0x0F,       // r1 := op2 / op1, r2 := op2 % op1 (or d1)
  kVmOpRotate = 0x10,       // rotate op2 by op1 (mode 0 left, 1 right)
  kVmOpShift = 0x11,        // shift op2 by op1 (mode 0 left, 1 arith right)
  kVmOpCloseIfZero = 0x12,  // close the core when op1 is 0
  kVmOpSleep = 0x13,        // sleep op1 milliseconds
  kVmOpPush = 0x14,         // push op1
  kVmOpPushAll = 0x15,      // push integer registers 0..31
  kVmOpPop = 0x17,          // pop into op1
  kVmOpPopAll = 0x18,       // pop into integer registers 31..0
  kVmOpJump = 0x1A,         // jump to op1
  kVmOpCall = 0x1B,         // call op1
  kVmOpReturn = 0x1C,       // return; closes the core on an empty stack
  kVmOpJumpIf = 0x1D,       // jump to the extra target when op1 <mode> op2
  kVmOpCallIf = 0x1E,       // call the extra target when op1 <mode> op2
  kVmOpListInt = 0x1F,      // integer list expression
  kVmOpListFloat = 0x20,    // floating list expression
  kVmOpAllocate = 0x21,     // op2 := address of a new block of op1 bytes
  kVmOpRelease = 0x22,      // release the block at op1
  kVmOpAbs = 0x23,          // op2 := |op1| (integers)
  kVmOpFabs = 0x24,         // op2 := |op1| (doubles)
  kVmOpEvaluate = 0x28,     // nothing (op1 evaluated and discarded)
  kVmOpReadBase = 0x29,     // read base := op1
  kVmOpWriteBase = 0x2A,    // write base := op1
  kVmOpTreeList = 0x2B,     // nothing (see the opcode table)
  kVmOpCondition = 0x33,    // condition tree
  kVmOpGuard = 0x51,        // guard register <extra> to [op1, op2]
  kVmOpUnguard = 0x52,      // unguard register op1
  kVmOpVerdictYes = 0x67,   // verdict := 1
  kVmOpGraphQuery = 0x68,   // collect the case graph into data memory
  kVmOpStop = 0x6B,         // running := 0, verdict := 1
  kVmOpVerdictNo = 0x84,    // verdict := 0
  kVmOpClearSmall = 0xDD,   // close when op1 is 0, else op2 := 0 if |op1| <= 999
  kVmOpLoop = 0xDE,         // while op2 != 0: op2 -= 1 and jump to op1
  kVmOpRepeatCall = 0xDF,   // call op1, op2 times
};

// Comparison modes of kVmOpJumpIf and kVmOpCallIf.
enum VmCompareMode : uint8_t {
  kVmCmpLess = 0,
  kVmCmpLessEqual = 1,
  kVmCmpNotEqual = 2,
  kVmCmpGreater = 3,
  kVmCmpGreaterEqual = 4,
  kVmCmpEqual = 5,
  // 6 and 7 are never true.
};

// Tags of list entries and operators of condition-tree nodes.
enum VmTag : uint8_t {
  kVmTagLoad = 0,
  kVmTagGroup = 1,          // tree: opens a group
  kVmTagGroupClose = 2,     // tree: closes a group opened by 1
  kVmTagRange = 3,          // tree
  kVmTagBranch = 4,         // tree: what a condition's last node should hold
  kVmTagIndex = 5,          // tree: also opens a group
  kVmTagScale = 6,          // tree
  kVmTagBase = 7,           // tree: also opens a group
  kVmTagMul = 10,
  kVmTagDiv = 11,
  kVmTagAdd = 12,
  kVmTagSub = 13,
  kVmTagRem = 14,
  kVmTagAnd = 15,           // integer lists only, up to kVmTagSar
  kVmTagOr = 16,
  kVmTagXor = 17,
  kVmTagShl = 18,
  kVmTagSar = 19,
  kVmTagCompareFirst = 21,  // tree comparisons 21..28 end a side
  kVmTagCompareLast = 28,
  kVmTagEnd = 0xFF,
};

constexpr int kVmOpcodeSlots = 256;

