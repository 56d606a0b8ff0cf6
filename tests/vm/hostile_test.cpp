// Scripts are downloaded: programs built to misbehave must end within the
// budget, answer no, and touch nothing outside the VM's own memory (the
// sanitizers watch every case).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>

#include "platform/clock.h"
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
    SetVmRunLimits({200'000, 1000});
  }
};

void LoopForever(Assembler& a) {
  Label top = a.NewLabel();
  a.Bind(top);
  a.One(OP_JUMP, To(top));
}

TEST_F(VmHostile, MisbehavingProgramsEndWithinTheBudget) {
  const HostileCase cases[] = {
      {"endless loop", LoopForever, VmHalt::kBudgetSpent},
      {"endless recursion",
       [](Assembler& a) { Label self = a.NewLabel(); a.Bind(self); a.One(OP_CALL, To(self)); },
       VmHalt::kBudgetSpent},
      {"stack flood",
       [](Assembler& a) { Label top = a.NewLabel(); a.Bind(top); a.None(OP_PUSH_ALL); a.One(OP_JUMP, To(top)); },
       VmHalt::kBudgetSpent},
      {"pops from an empty stack",
       [](Assembler& a) { Label top = a.NewLabel(); a.Bind(top); a.None(OP_POP_ALL); a.One(OP_POP, RegAt(3));
                          a.One(OP_JUMP, To(top)); },
       VmHalt::kBudgetSpent},
      {"recursive repeat calls",
       [](Assembler& a) { Label self = a.NewLabel(); a.Bind(self); a.Two(OP_REPEAT_CALL, To(self), Imm(5)); },
       VmHalt::kFault},
      {"repeat call whose subroutine never returns",
       [](Assembler& a) { Label sub = a.NewLabel(); a.Two(OP_REPEAT_CALL, To(sub), Imm(-1)); a.Bind(sub);
                          LoopForever(a); },
       VmHalt::kBudgetSpent},
      {"close inside a repeat call",
       [](Assembler& a) { Label sub = a.NewLabel(); a.Two(OP_REPEAT_CALL, To(sub), Imm(1 << 30));
                          a.None(OP_VERDICT_NO); a.Bind(sub); a.One(OP_CLOSE_IF_ZERO, Imm(0)); a.None(OP_RETURN); },
       VmHalt::kClosed},
      {"jump into the middle of an instruction",
       [](Assembler& a) { Label mid = a.NewLabel(); a.Target(OP_JUMP_IF, Imm(0), Imm(0), VM_KIND_IMMEDIATE,
                                                             PositionOf(mid), VM_CMP_EQUAL);
                          a.One(OP_INCREMENT, Reg(3)); a.Bind(mid); a.Two(OP_MOVE, Imm(1), Reg(3)); },
       VmHalt::kFault},
      {"conditional jump far beyond the code",
       [](Assembler& a) { a.Target(OP_JUMP_IF, Imm(0), Imm(0), VM_KIND_IMMEDIATE, Imm(0xFFFFFFF0), VM_CMP_EQUAL); },
       VmHalt::kFault},
      {"return to a popped position inside an instruction",
       [](Assembler& a) { a.One(OP_PUSH, Imm(1)); a.None(OP_RETURN); },
       VmHalt::kFault},
      {"running off the end", [](Assembler& a) { a.One(OP_INCREMENT, Reg(3)); }, VmHalt::kFault},
      {"addresses everywhere",
       [](Assembler& a) {
         Label top = a.NewLabel();
         a.Bind(top);
         for (int64_t addr : {int64_t{-1}, int64_t{INT32_MIN}, int64_t{INT32_MAX}, int64_t{0x40000000},
                              int64_t{0x4FFFFFFF}, int64_t{0xFFFFFFFF}, int64_t{15}, int64_t{16}}) {
           a.Two(OP_MOVE, Imm(addr), Reg(3));
           a.Two(OP_MOVE, Imm(-1), RegAt(3));
           a.Two(OP_MOVE, RegAt(3), Reg(4));
           a.Two(OP_MOVE, Imm(addr), Mem(0));
           a.Two(OP_MOVE, Dbl(1.0), Cell(0));
           a.Two(OP_ADD, Cell(0), Cell(0));
           a.One(OP_READ_BASE, Imm(addr));
           a.One(OP_WRITE_BASE, Imm(addr));
           a.Two(OP_MOVE, Imm(7), Mem(addr));
           a.Two(OP_MOVE, Mem(addr), Reg(5));
           a.One(OP_WRITE_BASE, Imm(0));
           a.One(OP_READ_BASE, Imm(0));
         }
         a.One(OP_JUMP, To(top));
       },
       VmHalt::kBudgetSpent},
      {"huge and endless allocations",
       [](Assembler& a) {
         Label top = a.NewLabel();
         a.Two(OP_ALLOCATE, Imm(INT64_MAX), Reg(3));
         a.Two(OP_ALLOCATE, Imm(INT64_MIN), Reg(3));
         a.Bind(top);
         a.Two(OP_ALLOCATE, Imm(1 << 20), Reg(3));
         a.Two(OP_MOVE, Imm(-1), RegAt(3));
         a.One(OP_RELEASE, Imm(12345));
         a.One(OP_JUMP, To(top));
       },
       VmHalt::kBudgetSpent},
      {"expressions through wild addresses",
       [](Assembler& a) {
         Label top = a.NewLabel();
         a.Bind(top);
         a.Two(OP_MOVE, Imm(0x7FFFFFFF), Reg(0));
         a.Pairs(OP_LIST_INT, {E(VM_TAG_LOAD, RegAt(0)), E(VM_TAG_DIV, Imm(0)), End(VM_KIND_REG_INDIRECT)});
         a.Pairs(OP_LIST_FLOAT, {E(VM_TAG_LOAD, Cell(1 << 30)), E(VM_TAG_DIV, Imm(0)), End(VM_KIND_INDIRECT)});
         a.Pairs(OP_CONDITION, {E(0, Imm(1)), E(VM_TAG_DIV, Imm(0)), E(VM_TAG_INDEX, Imm(INT64_MAX)),
                                E(VM_TAG_SCALE, Imm(INT64_MAX)), E(VM_TAG_REM, Imm(0)), E(VM_TAG_RANGE, Imm(1)), End()});
         a.One(OP_JUMP, To(top));
       },
       VmHalt::kBudgetSpent},
      {"graph query into no data",
       [](Assembler& a) {
         a.Target(OP_GRAPH_QUERY, Reg(58), Imm(INT64_MIN), VM_KIND_DATA, Imm(INT64_MAX));
         a.Target(OP_GRAPH_QUERY, Reg(58), Imm(-128), VM_KIND_DATA, Imm(-8));
         LoopForever(a);
       },
       VmHalt::kBudgetSpent},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assembler a;
    a.None(OP_VERDICT_YES);
    c.body(a);
    auto start = std::chrono::steady_clock::now();
    Run(a, std::vector<uint8_t>(16));
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(g_vmRun.halt, c.halt);
    if (c.halt != VmHalt::kClosed) {
      EXPECT_EQ(Core0().verdict, 0);
    }
    EXPECT_EQ(Core0().running, 0);
    EXPECT_LT(elapsed, std::chrono::seconds(5));
  }
}

TEST_F(VmHostile, TimeBudgetCoversLoopsAndSleeps) {
  SetVmRunLimits({~uint64_t{0}, 150});
  for (bool sleeping : {false, true}) {
    SCOPED_TRACE(sleeping);
    Assembler a;
    Label top = a.NewLabel();
    a.Bind(top);
    if (sleeping) a.One(OP_SLEEP, Imm(INT64_MAX));
    a.One(OP_JUMP, To(top));
    uint32_t start = GetTickCount();
    Run(a);
    uint32_t elapsed = GetTickCount() - start;
    EXPECT_EQ(g_vmRun.halt, VmHalt::kBudgetSpent);
    EXPECT_GE(elapsed, 140u);
    EXPECT_LT(elapsed, 2000u);
  }
}

TEST_F(VmHostile, EntryOutsideTheCodeStopsAtOnce) {
  Assembler a;
  a.None(OP_STOP);
  ASSERT_TRUE(Install(ScriptImage(a.Code(), {}, 0xFFFFFFFF)));
  StartCore0();
  RunVmCore();
  EXPECT_EQ(g_vmRun.halt, VmHalt::kFault);
  EXPECT_EQ(Core0().verdict, 0);
}

// Random bytes as code, data and entry: whatever they decode to must load,
// run and end within the budget.
TEST_F(VmHostile, RandomProgramsEnd) {
  SetVmRunLimits({20'000, 1000});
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
    RunVmCore();
    ASSERT_EQ(Core0().running, 0) << round;
  }
}

}  // namespace
}  // namespace vmtest
