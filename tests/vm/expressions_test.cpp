// List expressions and condition trees.
#include <gtest/gtest.h>

#include <limits>

#include "vm/expressions.h"
#include "vm/interpreter.h"
#include "vm_assembler.h"

namespace vmtest {
namespace {

class VmExpressions : public VmTest {};

struct ListCase {
  const char* name;
  std::vector<Pair> entries;  // the end entry (register 0) is added
  int64_t result;
};

TEST_F(VmExpressions, IntegerListsRunLeftToRight) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const ListCase cases[] = {
      {"no precedence", {E(VM_TAG_LOAD, Imm(7)), E(VM_TAG_SUB, Imm(2)), E(VM_TAG_MUL, Imm(3))}, 15},
      {"unknown tag skipped", {E(VM_TAG_LOAD, Imm(7)), E(9, Imm(100)), E(VM_TAG_ADD, Imm(1))}, 8},
      {"divide and remainder", {E(VM_TAG_LOAD, Imm(-7)), E(VM_TAG_DIV, Imm(2)), E(VM_TAG_REM, Imm(2))}, -1},
      {"division by zero keeps the value", {E(VM_TAG_LOAD, Imm(7)), E(VM_TAG_DIV, Imm(0)), E(VM_TAG_REM, Imm(0))}, 7},
      {"smallest integer by -1", {E(VM_TAG_LOAD, Imm(kMin)), E(VM_TAG_DIV, Imm(-1))}, kMin},
      {"bit operations", {E(VM_TAG_LOAD, Imm(0b1100)), E(VM_TAG_AND, Imm(0b1010)), E(VM_TAG_OR, Imm(1)),
                          E(VM_TAG_XOR, Imm(0b11))}, 0b1010},
      {"shift counts use the low eight bits", {E(VM_TAG_LOAD, Imm(1)), E(VM_TAG_SHL, Imm(0x104))}, 16},
      {"wide shifts saturate", {E(VM_TAG_LOAD, Imm(-5)), E(VM_TAG_SAR, Imm(70))}, -1},
      {"wide left shift clears", {E(VM_TAG_LOAD, Imm(-5)), E(VM_TAG_SHL, Imm(64))}, 0},
      {"operands from a register and data", {E(VM_TAG_LOAD, Reg(5)), E(VM_TAG_ADD, Mem(0))}, 40 + 2},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assembler a;
    a.Two(OP_MOVE, Imm(40), Reg(5));
    a.Word(OP_LIST_INT);
    for (const Pair& p : c.entries) a.Put(p);
    a.Put(End(VM_KIND_REGISTER));
    a.None(OP_STOP);
    Run(a, {2, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(R(0), c.result);
  }
}

TEST_F(VmExpressions, FloatingListIntoData) {
  Assembler a;
  a.Pairs(OP_LIST_FLOAT, {E(VM_TAG_LOAD, Imm(1)), E(VM_TAG_DIV, Imm(4)), E(VM_TAG_SHL, Imm(3)), End(VM_KIND_DATA)});
  a.Pairs(OP_LIST_FLOAT, {E(VM_TAG_LOAD, Dbl(2.5)), E(VM_TAG_MUL, Dbl(2.0)), End(VM_KIND_REGISTER)});
  a.None(OP_STOP);
  Run(a, std::vector<uint8_t>(8));
  EXPECT_EQ(std::bit_cast<double>(DataI64(0)), 0.25);
  EXPECT_EQ(R(0), 5);  // a register destination is register 0
}

TEST_F(VmExpressions, ConditionRecordsEachSide) {
  Assembler a;
  // 5 + 3 <21> 2, then 4 * data[8..15] as an address side.
  a.Pairs(OP_CONDITION, {E(0, Imm(5)), E(VM_TAG_ADD, Imm(3)), E(VM_TAG_COMPARE_FIRST, Imm(2)), End()});
  a.None(OP_STOP);
  Run(a);
  ASSERT_EQ(g_vmResults.count, 2);
  EXPECT_EQ(g_vmResults.entries[0].op, 0);
  EXPECT_EQ(g_vmResults.entries[0].value, 8);
  EXPECT_EQ(g_vmResults.entries[1].op, VM_TAG_COMPARE_FIRST);
  EXPECT_EQ(g_vmResults.entries[1].value, 2);
}

TEST_F(VmExpressions, AddressGroupsAreDereferencedInsideTheData) {
  Assembler a;
  // An empty carrier holding a base group: data[0 + 8], four bytes wide.
  a.Pairs(OP_CONDITION, {E(VM_TAG_BASE, Imm(8, 2)), End()});
  a.Quad(0);
  a.Put(End());
  // The same with an address far outside the data: 0, not a stray read.
  a.Pairs(OP_CONDITION, {E(0, Imm(0)), E(VM_TAG_ADD, Imm(0x7FFFFFF0)), E(VM_TAG_BASE, Imm(0, 3)), End()});
  a.Quad(0);
  a.Put(End());
  a.None(OP_STOP);
  std::vector<uint8_t> data(16);
  data[8] = 0x34;
  data[9] = 0x12;
  data[12] = 0xFF;  // beyond the four-byte width
  Load(a, data);
  StepVmCore();
  ASSERT_GE(g_vmResults.count, 1);
  EXPECT_EQ(g_vmResults.entries[0].value, 0x1234);
  EXPECT_EQ(g_vmResults.entries[0].size, 2);
  RunVmCore();
  EXPECT_EQ(g_vmResults.entries[0].value, 0);
}

TEST_F(VmExpressions, ResultListHoldsAHundred) {
  Assembler a;
  a.Word(OP_CONDITION);
  a.Put(E(0, Imm(1)));
  for (int i = 0; i < 120; ++i) a.Put(E(VM_TAG_COMPARE_FIRST + i % 8, Imm(i)));
  a.Put(End());
  a.None(OP_STOP);
  Run(a);
  EXPECT_EQ(g_vmResults.count, kVmResultCapacity);
  EXPECT_EQ(g_vmResults.entries[99].value, 98);
}

TEST_F(VmExpressions, RangeThenBranchSendsExecutionToTheStart) {
  Assembler a;
  Label done = a.NewLabel();
  a.One(OP_INCREMENT, Reg(3));
  a.JumpIf(VM_CMP_GREATER_EQUAL, Reg(3), Imm(3), done);
  a.Pairs(OP_CONDITION,
          {E(0, Imm(1)), E(VM_TAG_RANGE, Imm(10)), E(0, Imm(20)), E(0, Imm(0)), E(VM_TAG_BRANCH, Imm(0)), End()},
          /*mode=*/0);
  a.None(OP_VERDICT_NO);
  a.One(OP_CLOSE_IF_ZERO, Imm(0));
  a.Bind(done);
  a.None(OP_STOP);
  Run(a);
  EXPECT_EQ(R(3), 3);
  EXPECT_EQ(Core0().verdict, 1);
  ASSERT_EQ(g_vmResults.count, 2);
  EXPECT_EQ(g_vmResults.entries[1].op, VM_TAG_RANGE);
  EXPECT_EQ(g_vmResults.entries[1].bound1, 10);
  EXPECT_EQ(g_vmResults.entries[1].bound2, 20);
}

}  // namespace
}  // namespace vmtest
