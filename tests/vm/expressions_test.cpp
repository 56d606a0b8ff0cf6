// List expressions and condition trees.
#include <gtest/gtest.h>

#include <limits>

#include "vm/expressions.h"
#include "vm/interpreter.h"
#include "vm_assembler.h"

namespace vmtest {
namespace {

// Adds nothing to VmTest; it only groups these tests under one name.
class VmExpressions : public VmTest {};

// A trace name, the entries before the closing entry, and the value register 0 must hold
// afterwards.
struct ListCase {
  const char* name;
  std::vector<Pair> entries;  // the end entry (register 0) is added
  int64_t result;
};

// Entries apply to the running value in turn, with no precedence: 7 - 2 gives 5, then 5 * 3 gives
// 15, not 7 - 6.
TEST_F(VmExpressions, IntegerListsRunLeftToRight) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // -7 / 2 truncates to -3, and -3 % 2 gives -1. 0b1100 & 0b1010 is 0b1000, | 1 makes 0b1001, and
  // ^ 0b11 makes 0b1010. 0x104 keeps its low byte 4, so 1 shifts to 16. -5 shifted right by 70
  // fills with its sign and becomes -1.
  const ListCase cases[] = {
      {"no precedence", {E(kVmTagLoad, Imm(7)), E(kVmTagSub, Imm(2)), E(kVmTagMul, Imm(3))}, 15},
      {"unknown tag skipped", {E(kVmTagLoad, Imm(7)), E(9, Imm(100)), E(kVmTagAdd, Imm(1))}, 8},
      {"divide and remainder", {E(kVmTagLoad, Imm(-7)), E(kVmTagDiv, Imm(2)), E(kVmTagRem, Imm(2))}, -1},
      {"division by zero keeps the value", {E(kVmTagLoad, Imm(7)), E(kVmTagDiv, Imm(0)), E(kVmTagRem, Imm(0))}, 7},
      {"smallest integer by -1", {E(kVmTagLoad, Imm(kMin)), E(kVmTagDiv, Imm(-1))}, kMin},
      {"bit operations", {E(kVmTagLoad, Imm(0b1100)), E(kVmTagAnd, Imm(0b1010)), E(kVmTagOr, Imm(1)),
                          E(kVmTagXor, Imm(0b11))}, 0b1010},
      {"shift counts use the low eight bits", {E(kVmTagLoad, Imm(1)), E(kVmTagShl, Imm(0x104))}, 16},
      {"wide shifts saturate", {E(kVmTagLoad, Imm(-5)), E(kVmTagSar, Imm(70))}, -1},
      {"wide left shift clears", {E(kVmTagLoad, Imm(-5)), E(kVmTagShl, Imm(64))}, 0},
      {"operands from a register and data", {E(kVmTagLoad, Reg(5)), E(kVmTagAdd, Mem(0))}, 40 + 2},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assembler a;
    a.Two(kVmOpMove, Imm(40), Reg(5));
    a.Word(kVmOpListInt);
    for (const Pair& p : c.entries) a.Put(p);
    a.Put(End(kVmKindRegister));
    a.None(kVmOpStop);
    // Data byte 0 is 2 and the next seven are 0, so Mem(0) in the last row reads 2, which is added
    // to the 40 moved into register 5.
    Run(a, {2, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(R(0), c.result);
  }
}

TEST_F(VmExpressions, FloatingListIntoData) {
  Assembler a;
  // 1 / 4 gives 0.25, and the shift entry leaves it unchanged, as the expected 0.25 shows; the
  // double lands at data offset 0.
  a.Pairs(kVmOpListFloat, {E(kVmTagLoad, Imm(1)), E(kVmTagDiv, Imm(4)), E(kVmTagShl, Imm(3)), End(kVmKindData)});
  a.Pairs(kVmOpListFloat, {E(kVmTagLoad, Dbl(2.5)), E(kVmTagMul, Dbl(2.0)), End(kVmKindRegister)});
  a.None(kVmOpStop);
  Run(a, std::vector<uint8_t>(8));
  EXPECT_EQ(std::bit_cast<double>(DataI64(0)), 0.25);
  EXPECT_EQ(R(0), 5);  // a register destination is register 0
}

// Each side is recorded. The first starts at 5 and becomes 8 after the add, and the compare tag
// opens a second side that holds its tag and 2.
TEST_F(VmExpressions, ConditionRecordsEachSide) {
  Assembler a;
  // 5 + 3 <21> 2, then 4 * data[8..15] as an address side.
  a.Pairs(kVmOpCondition, {E(0, Imm(5)), E(kVmTagAdd, Imm(3)), E(kVmTagCompareFirst, Imm(2)), End()});
  a.None(kVmOpStop);
  Run(a);
  ASSERT_EQ(vm.results.count, 2);
  EXPECT_EQ(vm.results.entries[0].op, 0);
  EXPECT_EQ(vm.results.entries[0].value, 8);
  EXPECT_EQ(vm.results.entries[1].op, kVmTagCompareFirst);
  EXPECT_EQ(vm.results.entries[1].value, 2);
}

TEST_F(VmExpressions, AddressGroupsAreDereferencedInsideTheData) {
  Assembler a;
  // An empty carrier holding a base group: data[0 + 8], four bytes wide.
  a.Pairs(kVmOpCondition, {E(kVmTagBase, Imm(8, 2)), End()});
  a.Quad(0);
  a.Put(End());
  // The same with an address far outside the data: 0, not a stray read.
  a.Pairs(kVmOpCondition, {E(0, Imm(0)), E(kVmTagAdd, Imm(0x7FFFFFF0)), E(kVmTagBase, Imm(0, 3)), End()});
  a.Quad(0);
  a.Put(End());
  a.None(kVmOpStop);
  std::vector<uint8_t> data(16);
  data[8] = 0x34;
  data[9] = 0x12;
  data[12] = 0xFF;  // beyond the four-byte width
  // Loaded, not run, so a single step executes only the first condition.
  Load(a, data);
  StepVmCore(vm);
  ASSERT_GE(vm.results.count, 1);
  // 0x34 at byte 8 and 0x12 at byte 9 read as 0x1234; the 0xFF at byte 12 is not part of the
  // value.
  EXPECT_EQ(vm.results.entries[0].value, 0x1234);
  EXPECT_EQ(vm.results.entries[0].size, 2);
  // The second condition starts the result list over, so entries[0] is now its side, read as 0.
  RunVmCore(vm);
  EXPECT_EQ(vm.results.entries[0].value, 0);
}

TEST_F(VmExpressions, ResultListHoldsAHundred) {
  Assembler a;
  a.Word(kVmOpCondition);
  a.Put(E(0, Imm(1)));
  for (int i = 0; i < 120; ++i) a.Put(E(kVmTagCompareFirst + i % 8, Imm(i)));
  a.Put(End());
  a.None(kVmOpStop);
  Run(a);
  EXPECT_EQ(vm.results.count, kVmResultCapacity);
  // One starting side and 120 compare sides make 121 entries. Those past the capacity are dropped
  // rather than wrapped, so entry 99 holds i = 98.
  EXPECT_EQ(vm.results.entries[99].value, 98);
}

// The branch entry sends execution back to position 0. r3 goes 1, 2, 3, and the third pass jumps
// to done, so the verdict-no path never runs and the verdict stays 1.
TEST_F(VmExpressions, RangeThenBranchSendsExecutionToTheStart) {
  Assembler a;
  Label done = a.NewLabel();
  a.One(kVmOpIncrement, Reg(3));
  a.JumpIf(kVmCmpGreaterEqual, Reg(3), Imm(3), done);
  a.Pairs(kVmOpCondition,
          {E(0, Imm(1)), E(kVmTagRange, Imm(10)), E(0, Imm(20)), E(0, Imm(0)), E(kVmTagBranch, Imm(0)), End()},
          /*mode=*/0);
  a.None(kVmOpVerdictNo);
  a.One(kVmOpCloseIfZero, Imm(0));
  a.Bind(done);
  a.None(kVmOpStop);
  Run(a);
  EXPECT_EQ(R(3), 3);
  EXPECT_EQ(Core0().verdict, 1);
  ASSERT_EQ(vm.results.count, 2);
  EXPECT_EQ(vm.results.entries[1].op, kVmTagRange);
  EXPECT_EQ(vm.results.entries[1].bound1, 10);
  EXPECT_EQ(vm.results.entries[1].bound2, 20);
}

}  // namespace
}  // namespace vmtest
