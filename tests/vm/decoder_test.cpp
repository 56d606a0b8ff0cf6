// The instruction encoding: formats, lengths, lists, trees, and where
// decoding stops.
#include <gtest/gtest.h>

#include "vm/decoder.h"
#include "vm_assembler.h"

namespace vmtest {
namespace {

using Nodes = std::vector<std::pair<int, int64_t>>;

class VmDecoder : public VmTest {
 protected:
  const VmInstruction& At(uint32_t pos) const { return vm.instructions.entries.at(pos); }
  void Decode(const std::vector<uint8_t>& code) { ASSERT_TRUE(Install(ScriptImage(code))); }
  const VmTreeNode& Node(int32_t n) const { return vm.instructions.treePool.at(n); }

  // Walks a chain of tree nodes into (operator, value) pairs.
  Nodes Chain(int32_t first) const {
    Nodes out;
    for (int32_t n = first; n >= 0; n = Node(n).next) out.emplace_back(Node(n).op, Node(n).value);
    return out;
  }
};

struct FormatCase {
  const char* name;
  std::vector<uint8_t> code;
  uint16_t opcode;
  uint8_t mode;
  uint32_t length;
};

TEST_F(VmDecoder, FormatsAndLengths) {
  const FormatCase cases[] = {
      {"word 08 00: move, mode 0", {0x08, 0x00, 0x63, 0x01, 4, 1, 0, 0, 0, 0, 0, 0, 0}, kVmOpMove, 0, 13},
      {"word 0B 00: move, mode 3", {0x0B, 0x00, 0x63, 0x63, 4, 5}, kVmOpMove, 3, 6},
      {"one operand, register", {0x50, 0x00, 0x03, 7}, kVmOpIncrement, 0, 4},
      {"no operand", {0x58, 0x03}, kVmOpStop, 0, 2},
      {"16 has no format", {0xB0, 0x00, 0xFF, 0xFF}, 0, 0, 2},
      {"E0 and above have no format", {0x00, 0x07, 0x01}, 0, 0, 2},
      {"list: load and end", {0xF8, 0x00, 0x61, 0x00, 5, 0, 0, 0, 0, 0, 0, 0, 0x63, 0xFF}, kVmOpListInt, 0, 14},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    Decode(c.code);
    EXPECT_EQ(At(0).opcode, c.opcode);
    EXPECT_EQ(At(0).mode, c.mode);
    EXPECT_EQ(At(0).length, c.length);
  }
}

TEST_F(VmDecoder, OperandFieldsOfTwoOperands) {
  Decode({0x08, 0x00, 0x63, 0x01, 4, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  const VmInstruction& in = At(0);
  EXPECT_EQ(in.kind1, kVmKindRegister);
  EXPECT_EQ(in.size1, 3);
  EXPECT_EQ(in.value1, 4);
  EXPECT_EQ(in.kind2, kVmKindImmediate);
  EXPECT_EQ(in.value2, -2);
  // Positions inside an instruction start nothing.
  for (uint32_t p = 1; p < 13; ++p) EXPECT_EQ(At(p).length, 0u) << p;
}

TEST_F(VmDecoder, TargetAtTheEndIsReadLeniently) {
  Assembler a;
  a.Two(kVmOpJumpIf, Reg(1), Imm(2));  // the extra kind and value would follow
  std::vector<uint8_t> code = a.Code();
  code.push_back(kVmKindImmediate);   // extra kind present
  code.insert(code.end(), {9, 0, 0});  // only three of eight value bytes
  Decode(code);
  EXPECT_EQ(At(0).extraKind, kVmKindImmediate);
  EXPECT_EQ(At(0).extraValue, 0);
  EXPECT_EQ(At(0).length, a.Code().size() + 1);
}

TEST_F(VmDecoder, KindAboveSevenStopsDecoding) {
  Assembler a;
  a.None(kVmOpVerdictYes);
  a.Bytes({0x08, 0x00, 0x09, 0x01});  // move with a descriptor of kind 9
  a.None(kVmOpStop);
  Decode(a.Code());
  EXPECT_EQ(At(0).length, 2u);
  EXPECT_EQ(At(2).opcode, kVmOpMove);  // stored as far as it was read
  EXPECT_EQ(At(2).length, 0u);       // but never an instruction start
  EXPECT_EQ(At(a.Here() - 2).length, 0u);
}

TEST_F(VmDecoder, ReadPastTheCodeFails) {
  Decode({0x58, 0x03, 0x08, 0x00, 0x63});  // stop, then a move cut short
  EXPECT_EQ(At(0).length, 2u);
  EXPECT_EQ(At(2).length, 0u);
}

TEST_F(VmDecoder, TreeOpeningWithAGroupGetsAnEmptyCarrier) {
  Assembler a;
  a.Pairs(kVmOpCondition, {E(kVmTagGroup, Imm(100)), E(kVmTagAdd, Imm(8)), Bare(kVmTagGroupClose)});
  a.Quad(-1);  // the eight bytes after a 1-group's closer are skipped
  a.Puts({E(kVmTagCompareFirst, Imm(3)), End()});
  Decode(a.Code());
  const VmInstruction& in = At(0);
  EXPECT_EQ(in.length, a.Here());
  EXPECT_EQ(Chain(in.tree), (Nodes{{0, 0}, {21, 3}, {0xFF, 0}}));
  int32_t group = Node(in.tree).subList;
  EXPECT_EQ(Chain(group), (Nodes{{1, 100}, {12, 8}}));
}

TEST_F(VmDecoder, IndexGroupHandsItsClosingPairToTheNextNode) {
  Assembler a;
  // 12 7, then a 5-group (5 2, 6 4) closed by the pair of "13", whose value
  // follows at once.
  a.Pairs(kVmOpCondition, {E(kVmTagAdd, Imm(7)), E(kVmTagIndex, Imm(2)), E(kVmTagScale, Imm(4)),
                         E(kVmTagSub, Imm(1)), End()});
  Decode(a.Code());
  const VmInstruction& in = At(0);
  EXPECT_EQ(in.length, a.Here());
  EXPECT_EQ(Chain(in.tree), (Nodes{{12, 7}, {13, 1}, {0xFF, 0}}));
  EXPECT_EQ(Chain(Node(in.tree).subList), (Nodes{{5, 2}, {6, 4}}));
}

TEST_F(VmDecoder, GroupEndedByEndMarkerLeavesAPlainEightByteNode) {
  Assembler a;
  a.Pairs(kVmOpCondition, {E(kVmTagAdd, Imm(7)), E(kVmTagBase, Imm(2)), End()});
  a.Quad(55);  // the node after the group: operator 0, kind 0, eight bytes
  a.Put(End());
  Decode(a.Code());
  const VmInstruction& in = At(0);
  EXPECT_EQ(in.length, a.Here());
  EXPECT_EQ(Chain(in.tree), (Nodes{{12, 7}, {0, 55}, {0xFF, 0}}));
  EXPECT_EQ(Chain(Node(in.tree).subList), (Nodes{{7, 2}, {0xFF, 0}}));
}

TEST_F(VmDecoder, FailureInsideAGroupDropsOnlyTheGroup) {
  Assembler a;
  a.Pairs(kVmOpCondition, {E(kVmTagAdd, Imm(7)), E(kVmTagGroup, Imm(1))});
  a.Bytes({0x09, 0x0C});  // a group node of kind 9: the group fails here
  a.Puts({E(kVmTagSub, Imm(2)), End()});
  Decode(a.Code());
  const VmInstruction& in = At(0);
  EXPECT_EQ(in.length, a.Here());
  EXPECT_EQ(Chain(in.tree), (Nodes{{12, 7}, {13, 2}, {0xFF, 0}}));
  EXPECT_EQ(Node(in.tree).subList, -1);
}

TEST_F(VmDecoder, ListEntriesKeepSizeKindTagAndValue) {
  Assembler a;
  a.Pairs(kVmOpListInt, {E(kVmTagLoad, Imm(7)), E(kVmTagSub, Reg(3)), End(kVmKindData, 7)});
  Decode(a.Code());
  const VmInstruction& in = At(0);
  ASSERT_EQ(in.listCount, 3);
  const VmListEntry* e = ListOf(vm.instructions, in);
  EXPECT_EQ(e[0].value, 7);
  EXPECT_EQ(e[1].kind, kVmKindRegister);
  EXPECT_EQ(e[1].value, 3);
  EXPECT_EQ(e[1].tag, kVmTagSub);
  EXPECT_EQ(e[2].tag, 0xFF);
  EXPECT_EQ(e[2].kind, kVmKindData);
  EXPECT_EQ(e[2].size, 7);
  EXPECT_EQ(in.length, 2u + 10 + 3 + 2);
}

TEST_F(VmDecoder, DecodingPastTheCodeIsRefusedNotFatal) {
  Decode({0x58, 0x03});
  uint32_t next = 2;
  VmInstruction out;
  EXPECT_EQ(DecodeVmInstruction(vm, &next, &out), 0);
  EXPECT_EQ(next, 2u);
}

}  // namespace
}  // namespace vmtest
