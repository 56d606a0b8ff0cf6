#include "vm/decoder.h"

#include "platform/coding.h"
#include "vm/opcode_table.h"
#include "vm/vm_state.h"

namespace {

// Reads one instruction's bytes. Every read is checked against the end of
// the code; a read that would pass it fails without consuming anything.
class InstructionReader {
 public:
  InstructionReader(const std::vector<uint8_t>& code, uint32_t pos, VmInstructionTable* table)
      : code_(code), pos_(pos), table_(table) {}

  uint32_t position() const { return pos_; }

  bool Fits(uint32_t n) const { return static_cast<uint64_t>(pos_) + n <= code_.size(); }

  bool ReadByte(uint8_t* b) {
    if (!Fits(1)) return false;
    *b = code_[pos_++];
    return true;
  }

  bool ReadWord(uint16_t* w) {
    if (!Fits(2)) return false;
    *w = coding::GetU16(&code_[pos_]);
    pos_ += 2;
    return true;
  }

  bool ReadQuad(int64_t* v) {
    if (!Fits(8)) return false;
    *v = static_cast<int64_t>(coding::GetU64(&code_[pos_]));
    pos_ += 8;
    return true;
  }

  bool Skip(uint32_t n) {
    if (!Fits(n)) return false;
    pos_ += n;
    return true;
  }

  // A descriptor byte and a tag byte: both or neither.
  bool ReadPair(uint8_t* d, uint8_t* t) {
    if (!Fits(2)) return false;
    *d = code_[pos_];
    *t = code_[pos_ + 1];
    pos_ += 2;
    return true;
  }

  // An operand value: a register number for kinds 3 and 4, else eight
  // bytes. Kinds above 7 make the instruction undecodable.
  bool ReadValue(uint8_t kind, int64_t* v) {
    if (kind > kVmKindRaw) return false;
    if (kind == kVmKindRegister || kind == kVmKindRegIndirect) {
      uint8_t b;
      if (!ReadByte(&b)) return false;
      *v = b;
      return true;
    }
    return ReadQuad(v);
  }

  bool ReadOperand(uint8_t* size, uint8_t* kind) {
    uint8_t d;
    if (!ReadByte(&d)) return false;
    *kind = d & 0x1F;
    *size = (d >> 5) & 3;
    return *kind <= kVmKindRaw;
  }

  bool ReadTwoOperands(VmInstruction* out) {
    return ReadOperand(&out->size1, &out->kind1) && ReadOperand(&out->size2, &out->kind2) &&
           ReadValue(out->kind1, &out->value1) && ReadValue(out->kind2, &out->value2);
  }

  bool ReadOneOperand(VmInstruction* out) {
    return ReadOperand(&out->size1, &out->kind1) && ReadValue(out->kind1, &out->value1);
  }

  // The extra kind and value of the target format are read leniently: what
  // lies past the code is taken as 0 and not consumed.
  void ReadExtra(VmInstruction* out) {
    if (!ReadByte(&out->extraKind)) out->extraKind = 0;
    if (!ReadQuad(&out->extraValue)) out->extraValue = 0;
  }

  bool ReadList(VmInstruction* out);
  bool ReadTree(VmInstruction* out);

 private:
  struct Group {
    int32_t first = -1;     // -1 when the group could not be read
    bool handsOver = false; // closed by a pair that starts the next node
    VmTreeNode next;        // that node's operator, size and kind
  };

  Group ParseTreeGroup(uint8_t d, uint8_t t);

  int32_t AddTreeNode(const VmTreeNode& node, int32_t* head, int32_t* tail) {
    auto& pool = table_->treePool;
    int32_t index = static_cast<int32_t>(pool.size());
    pool.push_back(node);
    if (*tail < 0) *head = index;
    else pool[*tail].next = index;
    *tail = index;
    return index;
  }

  static VmTreeNode NodeFromPair(uint8_t d, uint8_t t) {
    VmTreeNode node;
    node.op = t;
    node.size = d >> 5;
    node.kind = d & 0x1F;
    return node;
  }

  const std::vector<uint8_t>& code_;
  uint32_t pos_;
  VmInstructionTable* table_;
};

bool InstructionReader::ReadList(VmInstruction* out) {
  auto& pool = table_->listPool;
  out->list = static_cast<int32_t>(pool.size());
  for (;;) {
    uint8_t d, t;
    if (!ReadPair(&d, &t)) return false;
    VmListEntry entry;
    entry.size = d >> 5;
    entry.kind = d & 0x1F;
    entry.tag = t;
    if (t != kVmTagEnd && !ReadValue(entry.kind, &entry.value)) return false;
    pool.push_back(entry);
    ++out->listCount;
    if (t == kVmTagEnd) return true;
  }
}

// A group: its opening node, then group nodes until a pair closes it. A
// failed read drops the whole group; the cursor stays where the read failed.
InstructionReader::Group InstructionReader::ParseTreeGroup(uint8_t d, uint8_t t) {
  Group group;
  int32_t head = -1, tail = -1;
  VmTreeNode node = NodeFromPair(d, t);
  if (!ReadValue(node.kind, &node.value)) return group;
  AddTreeNode(node, &head, &tail);
  for (;;) {
    uint8_t d2, t2;
    if (!ReadPair(&d2, &t2)) return group;
    if (t2 == kVmTagEnd) {
      AddTreeNode(NodeFromPair(d2, t2), &head, &tail);
      break;
    }
    if (t == kVmTagGroup) {
      if (t2 == kVmTagGroupClose) {
        if (!Skip(8)) return group;
        break;
      }
    } else if (t2 != kVmTagIndex && t2 != kVmTagScale && t2 != kVmTagBase) {
      group.handsOver = true;
      group.next = NodeFromPair(d2, t2);
      break;
    }
    VmTreeNode member = NodeFromPair(d2, t2);
    if (!ReadValue(member.kind, &member.value)) return group;
    AddTreeNode(member, &head, &tail);
  }
  group.first = head;
  return group;
}

bool InstructionReader::ReadTree(VmInstruction* out) {
  int32_t head = -1, tail = -1;
  bool carrying = false;  // the next node's operator, size and kind are known
  VmTreeNode carried;
  for (;;) {
    if (carrying) {
      carrying = false;
      if (!ReadValue(carried.kind, &carried.value)) break;
      AddTreeNode(carried, &head, &tail);
      continue;
    }
    uint8_t d, t;
    if (!ReadPair(&d, &t)) break;
    if (t == kVmTagEnd) {
      AddTreeNode(NodeFromPair(d, t), &head, &tail);
      out->tree = head;
      return true;
    }
    if (t == kVmTagGroup || t == kVmTagIndex || t == kVmTagBase) {
      // A group belongs to the node before it; a tree that opens with a
      // group gets an empty node to carry it.
      if (tail < 0) AddTreeNode(VmTreeNode{}, &head, &tail);
      Group group = ParseTreeGroup(d, t);
      table_->treePool[tail].subList = group.first;
      if (t != kVmTagGroup) {
        carrying = true;
        carried = group.handsOver ? group.next : VmTreeNode{};
      }
      continue;
    }
    VmTreeNode node = NodeFromPair(d, t);
    if (!ReadValue(node.kind, &node.value)) break;
    AddTreeNode(node, &head, &tail);
  }
  out->tree = head;
  return false;
}

uint8_t OperandShape(uint8_t kind, int64_t value, uint8_t reg, uint8_t imm) {
  if (kind == kVmKindRegister && value >= 0 && value < 32) return reg;
  if (kind == kVmKindImmediate || kind == kVmKindImmediate2 || kind == kVmKindRaw) return imm;
  return 0;
}

}  // namespace

int DecodeVmInstruction(VmState& vm, uint32_t* next, VmInstruction* out) {
  *out = VmInstruction{};
  const std::vector<uint8_t>& code = vm.memory.code;
  if (*next >= code.size()) return 0;
  InstructionReader reader(code, *next, &vm.instructions);

  uint16_t word;
  if (!reader.ReadWord(&word)) return 0;
  out->rawWord = word;
  out->mode = word & 7;
  VmFormat format = VmOpcodeFormat(word >> 3);
  out->opcode = format == kVmFormatNone ? 0 : static_cast<uint16_t>(word >> 3);

  bool ok = true;
  switch (format) {
    case kVmFormatTwo:
      ok = reader.ReadTwoOperands(out);
      break;
    case kVmFormatOne:
      ok = reader.ReadOneOperand(out);
      break;
    case kVmFormatTarget:
      ok = reader.ReadTwoOperands(out);
      if (ok) reader.ReadExtra(out);
      break;
    case kVmFormatList:
      ok = reader.ReadList(out);
      break;
    case kVmFormatTree: {
      size_t before = vm.instructions.treePool.size();
      ok = reader.ReadTree(out);
      out->treeCount = static_cast<int32_t>(vm.instructions.treePool.size() - before);
      break;
    }
    case kVmFormatNoOperand:
    case kVmFormatNone:
      break;
  }
  if (!ok) return 0;  // length stays 0: never executed
  out->shape = OperandShape(out->kind1, out->value1, kVmShapeOp1Reg, kVmShapeOp1Imm) |
               OperandShape(out->kind2, out->value2, kVmShapeOp2Reg, kVmShapeOp2Imm);
  out->length = reader.position() - *next;
  *next = reader.position();
  return 1;
}

int DecodeVmProgram(VmState& vm) {
  VmInstructionTable& table = vm.instructions;
  table = VmInstructionTable{};
  table.entries.assign(vm.memory.code.size(), VmInstruction{});
  uint32_t next = 0;
  while (next < vm.memory.code.size()) {
    uint32_t start = next;
    VmInstruction decoded;
    int ok = DecodeVmInstruction(vm, &next, &decoded);
    table.entries[start] = decoded;
    if (!ok) break;
  }
  return 1;
}
