// Decoded instructions and the instruction table.
//
// The whole code segment is decoded once per load; the interpreter then only
// looks instructions up by position and never reads code bytes.
#pragma once

#include <cstdint>
#include <vector>

// One entry of an operand list (opcodes 1F, 20, 83). The entries of one list
// lie one after the other in the table's list pool; the last one has the tag
// 0xFF and names the kind and size of the list's destination.
struct VmListEntry {
  uint8_t size = 0;  // 0..7
  uint8_t kind = 0;
  uint8_t tag = 0;
  int64_t value = 0;
};

// One node of a condition tree (opcodes 25-27, 2B-33, 36, 37). Nodes live in
// the table's tree pool and point at each other by index (-1 for none), so a
// long tree is never torn down recursively.
struct VmTreeNode {
  uint8_t op = 0;    // operator (VmTag)
  uint8_t size = 0;  // 0..7
  uint8_t kind = 0;
  int64_t value = 0;
  int32_t next = -1;
  int32_t subList = -1;  // first node of a group, or -1
};

struct VmInstruction {
  uint16_t rawWord = 0;
  uint16_t opcode = 0;  // word >> 3, or 0 when the opcode has no format
  uint8_t mode = 0;
  uint8_t size1 = 0, kind1 = 0;
  uint8_t size2 = 0, kind2 = 0;
  uint8_t extraKind = 0;
  uint8_t shape = 0;  // VmShape bits, set by the decoder for the handlers' fast paths
  // Bytes taken by the instruction, word included. 0 marks a position where
  // no instruction starts (or one that failed to decode): running into it
  // stops the core.
  uint32_t length = 0;
  int64_t value1 = 0, value2 = 0;
  int64_t extraValue = 0;
  int32_t list = -1;  // first entry in the list pool, -1 for none
  int32_t listCount = 0;
  int32_t tree = -1;  // first node in the tree pool, -1 for none
  int32_t treeCount = 0;  // nodes of the tree, groups included
};

// What the decoder learnt about an instruction's operands, so that the
// commonest handlers can take a short path with the same result.
enum VmShape : uint8_t {
  kVmShapeOp1Reg = 1,  // operand 1 is integer register 0..31
  kVmShapeOp2Reg = 2,  // operand 2 is integer register 0..31
  kVmShapeOp1Imm = 4,  // operand 1 reads as its value (kinds 1, 5, 7)
  kVmShapeOp2Imm = 8,  // operand 2 reads as its value
};

struct VmInstructionTable {
  std::vector<VmInstruction> entries;  // one per code position
  std::vector<VmListEntry> listPool;
  std::vector<VmTreeNode> treePool;
};

inline const VmListEntry* ListOf(const VmInstructionTable& table, const VmInstruction& ins) {
  return ins.list < 0 ? nullptr : &table.listPool[ins.list];
}
