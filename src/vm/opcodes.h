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
  VM_KIND_DATA = 0,          // a data offset; the operand is the data there
  VM_KIND_IMMEDIATE = 1,     // a 64-bit integer
  VM_KIND_INDIRECT = 2,      // offset of an 8-byte cell holding an address
  VM_KIND_REGISTER = 3,      // a register number
  VM_KIND_REG_INDIRECT = 4,  // an integer register holding an address
  VM_KIND_IMMEDIATE2 = 5,    // a 64-bit integer, read like kind 1
  VM_KIND_DOUBLE = 6,        // the bits of a double
  VM_KIND_RAW = 7,           // no location: the value itself, 0.0 as double
};

// Operand formats; parallel to kVmFormats (opcodes.cpp).
enum VmFormat : uint8_t {
  VM_FORMAT_NONE = 0,     // no format: decodes as opcode 0, two bytes long
  VM_FORMAT_NO_OPERAND,   // the word only
  VM_FORMAT_ONE,
  VM_FORMAT_TWO,
  VM_FORMAT_TARGET,
  VM_FORMAT_LIST,
  VM_FORMAT_TREE,
};

// The instruction set. Opcodes not listed have no format (or are listed with
// "nothing"): they do nothing. Every opcode with a format also appears in
// kVmFormats and, when it acts, in the handler table (interpreter.cpp).
enum VmOpcode : uint16_t {
  OP_NOP = 0x00,           // none    nothing; also every non-start position
  OP_MOVE = 0x01,          // two     op2 := op1, eight bytes
  OP_MOVE1 = 0x02,         // two     op2 := op1, one byte
  OP_MOVE2 = 0x03,         // two     op2 := op1, two bytes
  OP_MOVE4 = 0x04,         // two     op2 := op1, four bytes
  OP_EXCHANGE = 0x05,      // two     op1 <-> op2
  OP_AND = 0x06,           // two     op2 &= op1
  OP_OR = 0x07,            // two     op2 |= op1
  OP_XOR = 0x08,           // two     op2 ^= op1
  OP_NOT = 0x09,           // one     op1 := ~op1
  OP_INCREMENT = 0x0A,     // one     op1 += 1
  OP_DECREMENT = 0x0B,     // one     op1 -= 1
  OP_ADD = 0x0C,           // two     op2 += op1
  OP_SUBTRACT = 0x0D,      // two     op2 -= op1
  OP_MULTIPLY = 0x0E,      // two     op2 *= op1
  OP_DIVIDE = 0x0F,        // two     r1 := op2 / op1, r2 := op2 % op1 (or d1)
  OP_ROTATE = 0x10,        // two     rotate op2 by op1 (mode 0 left, 1 right)
  OP_SHIFT = 0x11,         // two     shift op2 by op1 (mode 0 left, 1 arith right)
  OP_CLOSE_IF_ZERO = 0x12, // one     close the core when op1 is 0
  OP_SLEEP = 0x13,         // one     sleep op1 milliseconds
  OP_PUSH = 0x14,          // one     push op1
  OP_PUSH_ALL = 0x15,      // none    push integer registers 0..31
  OP_POP = 0x17,           // one     pop into op1
  OP_POP_ALL = 0x18,       // none    pop into integer registers 31..0
  OP_JUMP = 0x1A,          // one     jump to op1
  OP_CALL = 0x1B,          // one     call op1
  OP_RETURN = 0x1C,        // none    return; closes the core on an empty stack
  OP_JUMP_IF = 0x1D,       // target  jump to the extra target when op1 <mode> op2
  OP_CALL_IF = 0x1E,       // target  call the extra target when op1 <mode> op2
  OP_LIST_INT = 0x1F,      // list    integer list expression
  OP_LIST_FLOAT = 0x20,    // list    floating list expression
  OP_ALLOCATE = 0x21,      // two     op2 := address of a new block of op1 bytes
  OP_RELEASE = 0x22,       // one     release the block at op1
  OP_ABS = 0x23,           // two     op2 := |op1| (integers)
  OP_FABS = 0x24,          // two     op2 := |op1| (doubles)
  OP_EVALUATE = 0x28,      // one     nothing (op1 evaluated and discarded)
  OP_READ_BASE = 0x29,     // one     read base := op1
  OP_WRITE_BASE = 0x2A,    // one     write base := op1
  OP_TREE_LIST = 0x2B,     // tree    nothing (see interpreter.cpp)
  OP_CONDITION = 0x33,     // tree    condition tree
  OP_GUARD = 0x51,         // target  guard register <extra> to [op1, op2]
  OP_UNGUARD = 0x52,       // one     unguard register op1
  OP_VERDICT_YES = 0x67,   // none    verdict := 1
  OP_GRAPH_QUERY = 0x68,   // target  collect the case graph into data memory
  OP_STOP = 0x6B,          // none    running := 0, verdict := 1
  OP_VERDICT_NO = 0x84,    // none    verdict := 0
  OP_CLEAR_SMALL = 0xDD,   // two     close when op1 is 0, else op2 := 0 if |op1| <= 999
  OP_LOOP = 0xDE,          // two     while op2 != 0: op2 -= 1 and jump to op1
  OP_REPEAT_CALL = 0xDF,   // two     call op1, op2 times
};

// Comparison modes of OP_JUMP_IF and OP_CALL_IF.
enum VmCompareMode : uint8_t {
  VM_CMP_LESS = 0,
  VM_CMP_LESS_EQUAL = 1,
  VM_CMP_NOT_EQUAL = 2,
  VM_CMP_GREATER = 3,
  VM_CMP_GREATER_EQUAL = 4,
  VM_CMP_EQUAL = 5,
  // 6 and 7 are never true.
};

// Tags of list entries and operators of condition-tree nodes.
enum VmTag : uint8_t {
  VM_TAG_LOAD = 0,
  VM_TAG_GROUP = 1,         // tree: opens a group
  VM_TAG_GROUP_CLOSE = 2,   // tree: closes a group opened by 1
  VM_TAG_RANGE = 3,         // tree
  VM_TAG_BRANCH = 4,        // tree: what a condition's last node should hold
  VM_TAG_INDEX = 5,         // tree: also opens a group
  VM_TAG_SCALE = 6,         // tree
  VM_TAG_BASE = 7,          // tree: also opens a group
  VM_TAG_MUL = 10,
  VM_TAG_DIV = 11,
  VM_TAG_ADD = 12,
  VM_TAG_SUB = 13,
  VM_TAG_REM = 14,
  VM_TAG_AND = 15,          // integer lists only, up to VM_TAG_SAR
  VM_TAG_OR = 16,
  VM_TAG_XOR = 17,
  VM_TAG_SHL = 18,
  VM_TAG_SAR = 19,
  VM_TAG_COMPARE_FIRST = 21,  // tree comparisons 21..28 end a side
  VM_TAG_COMPARE_LAST = 28,
  VM_TAG_END = 0xFF,
};

constexpr int kVmOpcodeSlots = 256;

// The operand format of a word's opcode (word >> 3, 0..8191).
VmFormat VmOpcodeFormat(uint32_t opcode);
