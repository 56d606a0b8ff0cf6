// Scripts are downloaded: programs built to misbehave must end within the
// budget, answer no, and touch nothing outside the VM's own memory (the
// sanitizers watch every case).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>

#include "storage/case_grid.h"
#include "vm/data_memory.h"
#include "vm_assembler.h"

namespace vmtest {
namespace {

struct HostileCase {
  const char* name;
  std::function<void(Assembler&)> body;  // a verdict of 1 is set before it
  VmHalt halt;
};

class VmHostile : public VmTest {
 protected:
  void SetUp() override {
    VmTest::SetUp();
    vm.limits = {200'000, 1000};
  }
};

void LoopForever(Assembler& a) {
  Label top = a.NewLabel();
  a.Bind(top);
  a.One(kVmOpJump, To(top));
}

TEST_F(VmHostile, MisbehavingProgramsEndWithinTheBudget) {
  const HostileCase cases[] = {
      {"endless loop", LoopForever, VmHalt::kBudgetSpent},
      {"endless recursion",
       [](Assembler& a) { Label self = a.NewLabel(); a.Bind(self); a.One(kVmOpCall, To(self)); },
       VmHalt::kBudgetSpent},
      {"stack flood",
       [](Assembler& a) { Label top = a.NewLabel(); a.Bind(top); a.None(kVmOpPushAll); a.One(kVmOpJump, To(top)); },
       VmHalt::kBudgetSpent},
      {"pops from an empty stack",
       [](Assembler& a) { Label top = a.NewLabel(); a.Bind(top); a.None(kVmOpPopAll); a.One(kVmOpPop, RegAt(3));
                          a.One(kVmOpJump, To(top)); },
       VmHalt::kBudgetSpent},
      {"recursive repeat calls",
       [](Assembler& a) { Label self = a.NewLabel(); a.Bind(self); a.Two(kVmOpRepeatCall, To(self), Imm(5)); },
       VmHalt::kFault},
      {"repeat call whose subroutine never returns",
       [](Assembler& a) { Label sub = a.NewLabel(); a.Two(kVmOpRepeatCall, To(sub), Imm(-1)); a.Bind(sub);
                          LoopForever(a); },
       VmHalt::kBudgetSpent},
      {"close inside a repeat call",
       [](Assembler& a) { Label sub = a.NewLabel(); a.Two(kVmOpRepeatCall, To(sub), Imm(1 << 30));
                          a.None(kVmOpVerdictNo); a.Bind(sub); a.One(kVmOpCloseIfZero, Imm(0)); a.None(kVmOpReturn); },
       VmHalt::kClosed},
      {"jump into the middle of an instruction",
       [](Assembler& a) { Label mid = a.NewLabel(); a.Target(kVmOpJumpIf, Imm(0), Imm(0), kVmKindImmediate,
                                                             PositionOf(mid), kVmCmpEqual);
                          a.One(kVmOpIncrement, Reg(3)); a.Bind(mid); a.Two(kVmOpMove, Imm(1), Reg(3)); },
       VmHalt::kFault},
      {"conditional jump far beyond the code",
       [](Assembler& a) { a.Target(kVmOpJumpIf, Imm(0), Imm(0), kVmKindImmediate, Imm(0xFFFFFFF0), kVmCmpEqual); },
       VmHalt::kFault},
      {"return to a popped position inside an instruction",
       [](Assembler& a) { a.One(kVmOpPush, Imm(1)); a.None(kVmOpReturn); },
       VmHalt::kFault},
      {"running off the end", [](Assembler& a) { a.One(kVmOpIncrement, Reg(3)); }, VmHalt::kFault},
      {"addresses everywhere",
       [](Assembler& a) {
         Label top = a.NewLabel();
         a.Bind(top);
         for (int64_t addr : {int64_t{-1}, int64_t{INT32_MIN}, int64_t{INT32_MAX}, int64_t{0x40000000},
                              int64_t{0x4FFFFFFF}, int64_t{0xFFFFFFFF}, int64_t{15}, int64_t{16}}) {
           a.Two(kVmOpMove, Imm(addr), Reg(3));
           a.Two(kVmOpMove, Imm(-1), RegAt(3));
           a.Two(kVmOpMove, RegAt(3), Reg(4));
           a.Two(kVmOpMove, Imm(addr), Mem(0));
           a.Two(kVmOpMove, Dbl(1.0), Cell(0));
           a.Two(kVmOpAdd, Cell(0), Cell(0));
           a.One(kVmOpReadBase, Imm(addr));
           a.One(kVmOpWriteBase, Imm(addr));
           a.Two(kVmOpMove, Imm(7), Mem(addr));
           a.Two(kVmOpMove, Mem(addr), Reg(5));
           a.One(kVmOpWriteBase, Imm(0));
           a.One(kVmOpReadBase, Imm(0));
         }
         a.One(kVmOpJump, To(top));
       },
       VmHalt::kBudgetSpent},
      {"huge and endless allocations",
       [](Assembler& a) {
         Label top = a.NewLabel();
         a.Two(kVmOpAllocate, Imm(INT64_MAX), Reg(3));
         a.Two(kVmOpAllocate, Imm(INT64_MIN), Reg(3));
         a.Bind(top);
         a.Two(kVmOpAllocate, Imm(1 << 20), Reg(3));
         a.Two(kVmOpMove, Imm(-1), RegAt(3));
         a.One(kVmOpRelease, Imm(12345));
         a.One(kVmOpJump, To(top));
       },
       VmHalt::kBudgetSpent},
      {"expressions through wild addresses",
       [](Assembler& a) {
         Label top = a.NewLabel();
         a.Bind(top);
         a.Two(kVmOpMove, Imm(0x7FFFFFFF), Reg(0));
         a.Pairs(kVmOpListInt, {E(kVmTagLoad, RegAt(0)), E(kVmTagDiv, Imm(0)), End(kVmKindRegIndirect)});
         a.Pairs(kVmOpListFloat, {E(kVmTagLoad, Cell(1 << 30)), E(kVmTagDiv, Imm(0)), End(kVmKindIndirect)});
         a.Pairs(kVmOpCondition, {E(0, Imm(1)), E(kVmTagDiv, Imm(0)), E(kVmTagIndex, Imm(INT64_MAX)),
                                E(kVmTagScale, Imm(INT64_MAX)), E(kVmTagRem, Imm(0)), E(kVmTagRange, Imm(1)), End()});
         a.One(kVmOpJump, To(top));
       },
       VmHalt::kBudgetSpent},
      {"graph query into no data",
       [](Assembler& a) {
         a.Target(kVmOpGraphQuery, Reg(58), Imm(INT64_MIN), kVmKindData, Imm(INT64_MAX));
         a.Target(kVmOpGraphQuery, Reg(58), Imm(-128), kVmKindData, Imm(-8));
         LoopForever(a);
       },
       VmHalt::kBudgetSpent},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assembler a;
    a.None(kVmOpVerdictYes);
    c.body(a);
    Run(a, std::vector<uint8_t>(16));
    EXPECT_EQ(vm.run.halt, c.halt);
    if (c.halt != VmHalt::kClosed) {
      EXPECT_EQ(Core0().verdict, 0);
    }
    EXPECT_EQ(Core0().running, 0);
  }
}

// The clock moves a millisecond per look and by whatever is slept.
TEST_F(VmHostile, TimeBudgetCoversLoopsAndSleeps) {
  vm.limits = {~uint64_t{0}, 150};
  for (bool sleeping : {false, true}) {
    SCOPED_TRACE(sleeping);
    Assembler a;
    Label top = a.NewLabel();
    a.Bind(top);
    if (sleeping) a.One(kVmOpSleep, Imm(INT64_MAX));
    a.One(kVmOpJump, To(top));
    Load(a);
    uint32_t start = vm.run.startTick;
    RunVmCore(vm);
    uint32_t elapsed = fakeClock.now - start;
    EXPECT_EQ(vm.run.halt, VmHalt::kBudgetSpent);
    EXPECT_GE(elapsed, 150u);
    EXPECT_LE(elapsed, 151u);
  }
}

// A dense workspace: count cases, a hundred a board, each linked to the 70
// cases after it (round the grid), loosely and closely in turn.
void BuildDenseGrid(int count) {
  auto at = [](int i) { return NodeRef{0, 0, i / 100, i % 100}; };
  for (int i = 0; i < count; ++i) {
    auto rec = std::make_unique<CaseRecord>();
    std::memset(rec.get(), 0, sizeof(CaseRecord));
    rec->importance = static_cast<int16_t>(i % 7);
    for (int k = 1; k <= kLinkSlots; ++k) {
      rec->links.targets[rec->linkCount] = at((i + k) % count);
      rec->links.attributes[rec->linkCount++].closeness = static_cast<uint16_t>(k % 2);
    }
    ASSERT_TRUE(g_caseGrid.Put(0, i / 100, i % 100, std::move(rec), nullptr));
  }
}

struct ExpensiveCase {
  const char* name;
  std::function<void(Assembler&)> body;  // one instruction of much work
};

// A loop whose every round runs one instruction of much work, under a 10 ms
// budget and a clock that moves a millisecond per look. That instruction
// brings the next look forward, so the run looks once a round and stops
// after nine rounds (the tenth look finds the budget spent). Were the clock
// read only every few thousand steps, more than a thousand rounds would run.
TEST_F(VmHostile, ExpensiveInstructionsBringTheClockForward) {
  BuildDenseGrid(100);
  const ExpensiveCase cases[] = {
      {"graph query over a dense grid",
       [](Assembler& a) { a.Target(kVmOpGraphQuery, Reg(58), Imm(0), kVmKindRegister, Imm(4)); }},
      {"long integer list",
       [](Assembler& a) {
         a.Word(kVmOpListInt);
         for (int i = 0; i < 5000; ++i) a.Put(E(kVmTagAdd, Imm(1)));
         a.Put(End());
       }},
      {"long condition tree",
       [](Assembler& a) {
         a.Word(kVmOpCondition);
         for (int i = 0; i < 5000; ++i) a.Put(E(kVmTagAdd, Imm(1)));
         a.Put(End());
       }},
      {"largest block, allocated and released",
       [](Assembler& a) { a.Two(kVmOpAllocate, Imm(kVmBlockStride), Reg(5)); a.One(kVmOpRelease, Reg(5)); }},
  };
  for (const ExpensiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    vm.limits = {~uint64_t{0}, 10};
    Assembler a;
    Label top = a.NewLabel();
    a.Bind(top);
    a.One(kVmOpIncrement, Reg(3));
    c.body(a);
    a.One(kVmOpJump, To(top));
    Load(a, std::vector<uint8_t>(128 * 100));
    std::memset(Core0().args[0], 0, 16);  // the query starts at case 0
    RunVmCore(vm);
    EXPECT_EQ(vm.run.halt, VmHalt::kBudgetSpent);
    EXPECT_EQ(R(3), 9);
  }
  EXPECT_EQ(vm.graphNodes.count, 100);
  ClearCaseGrid();
}

// Work charged to the clock is not charged to the instruction budget.
TEST_F(VmHostile, ChargedWorkLeavesTheInstructionBudget) {
  vm.limits = {3000, ~uint32_t{0}};
  Assembler a;
  Label top = a.NewLabel();
  a.Bind(top);
  a.One(kVmOpIncrement, Reg(3));
  a.Word(kVmOpListInt);
  for (int i = 0; i < 5000; ++i) a.Put(E(kVmTagAdd, Imm(1)));
  a.Put(End());
  a.One(kVmOpJump, To(top));
  Run(a);
  EXPECT_EQ(vm.run.halt, VmHalt::kBudgetSpent);
  EXPECT_EQ(R(3), 1000);  // three instructions a round
}

TEST_F(VmHostile, EntryOutsideTheCodeStopsAtOnce) {
  Assembler a;
  a.None(kVmOpStop);
  ASSERT_TRUE(Install(ScriptImage(a.Code(), {}, 0xFFFFFFFF)));
  StartCore0();
  RunVmCore(vm);
  EXPECT_EQ(vm.run.halt, VmHalt::kFault);
  EXPECT_EQ(Core0().verdict, 0);
}

// Random bytes as code, data and entry: whatever they decode to must load,
// run and end within the budget.
TEST_F(VmHostile, RandomProgramsEnd) {
  vm.limits = {20'000, 1000};
  std::mt19937 rng(20240611);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> code(1 + rng() % 300), data(rng() % 64);
    for (uint8_t& b : code) b = static_cast<uint8_t>(rng());
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng());
    // Bias the words toward opcodes that exist, so that more runs go deep.
    for (size_t i = 0; i + 1 < code.size(); i += 2 + rng() % 12) {
      uint16_t w = static_cast<uint16_t>(((rng() % 0xE0) << 3) | (rng() & 7));
      code[i] = w & 0xFF;
      code[i + 1] = w >> 8;
    }
    ASSERT_TRUE(Install(ScriptImage(code, data, rng() % 4 == 0 ? static_cast<uint32_t>(rng() % code.size()) : 0)));
    StartCore0();
    RunVmCore(vm);
    ASSERT_EQ(Core0().running, 0) << round;
  }
}

}  // namespace
}  // namespace vmtest
