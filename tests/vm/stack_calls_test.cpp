// The core stack, calls and returns, repeat calls, and closing a core.
#include <gtest/gtest.h>

#include <cstdio>

#include "vm_assembler.h"

namespace vmtest {
namespace {

// Only VmTest's setup is needed: Run loads each script on core 0 of the shared state.
class VmStackCalls : public VmTest {};

// 101 pushes need a second segment. The pop of 100 empties it but keeps it, and the next pop, back
// in the first segment, releases it.
TEST(VmStackSegments, GrowAndShrinkByHundreds) {
  VmStack stack;
  stack.Fresh();
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(stack.Push(i));
  EXPECT_EQ(stack.SegmentCount(), 2u);
  int64_t v;
  ASSERT_TRUE(stack.Pop(&v));
  EXPECT_EQ(v, 100);
  EXPECT_EQ(stack.SegmentCount(), 2u);
  ASSERT_TRUE(stack.Pop(&v));  // steps back into the first segment
  EXPECT_EQ(v, 99);
  EXPECT_EQ(stack.SegmentCount(), 1u);
  for (int i = 98; i >= 0; --i) {
    ASSERT_TRUE(stack.Pop(&v));
    ASSERT_EQ(v, i);
  }
  EXPECT_TRUE(stack.Empty());
  EXPECT_FALSE(stack.Pop(&v));
}

// Pushing past kVmMaxStackSegments full segments fails with false instead of growing, and the
// values already pushed stay poppable.
TEST(VmStackSegments, FloodIsCappedNotUnbounded) {
  VmStack stack;
  stack.Fresh();
  size_t cap = kVmMaxStackSegments * kVmStackSegmentValues;
  for (size_t i = 0; i < cap; ++i) ASSERT_TRUE(stack.Push(1));
  EXPECT_FALSE(stack.Push(2));
  int64_t v;
  ASSERT_TRUE(stack.Pop(&v));
  EXPECT_EQ(v, 1);
}

// Call pushes the return position and Return pops it, so after the round trip the stack is empty
// again.
TEST_F(VmStackCalls, CallAndReturn) {
  Assembler a;
  Label sub = a.NewLabel();
  a.One(kVmOpCall, To(sub));
  a.One(kVmOpIncrement, Reg(4));  // after the return
  a.None(kVmOpStop);
  a.Bind(sub);
  a.One(kVmOpIncrement, Reg(3));
  a.None(kVmOpReturn);
  Run(a);
  EXPECT_EQ(R(3), 1);
  EXPECT_EQ(R(4), 1);
  EXPECT_TRUE(Core0().stack.Empty());
  EXPECT_EQ(Core0().verdict, 1);
}

// A target beyond the code is ignored entirely: nothing is pushed, and the following stop runs.
TEST_F(VmStackCalls, CallBeyondTheCodeNeitherJumpsNorPushes) {
  Assembler a;
  a.One(kVmOpCall, Imm(100000));
  a.None(kVmOpStop);
  Run(a);
  EXPECT_EQ(Core0().verdict, 1);
  EXPECT_TRUE(Core0().stack.Empty());
}

// Neither -1 nor 1000 is a position in this code, so Return does not jump; the stop after it runs,
// and no halt is recorded.
TEST_F(VmStackCalls, ReturnToANonPositionGoesOn) {
  for (int64_t top : {int64_t{-1}, int64_t{1000}}) {
    SCOPED_TRACE(top);
    Assembler a;
    a.One(kVmOpPush, Imm(top));
    a.None(kVmOpReturn);
    a.None(kVmOpStop);
    Run(a);
    EXPECT_EQ(Core0().verdict, 1);
    EXPECT_EQ(vm.run.halt, VmHalt::kNone);
  }
}

// Both CallIf compare with the equal mode: 1 against 2 fails and 2 against 2 holds, so the
// subroutine runs once.
TEST_F(VmStackCalls, CallIfPushesOnlyWhenItHolds) {
  Assembler a;
  Label sub = a.NewLabel();
  a.Target(kVmOpCallIf, Imm(1), Imm(2), kVmKindImmediate, PositionOf(sub), kVmCmpEqual);
  a.Target(kVmOpCallIf, Imm(2), Imm(2), kVmKindImmediate, PositionOf(sub), kVmCmpEqual);
  a.None(kVmOpStop);
  a.Bind(sub);
  a.One(kVmOpIncrement, Reg(3));
  a.None(kVmOpReturn);
  Run(a);
  EXPECT_EQ(R(3), 1);
  EXPECT_TRUE(Core0().stack.Empty());
}

// The count is read from the data cell holding 3, giving three passes; a count of 0 gives none.
TEST_F(VmStackCalls, RepeatCallRunsTheSubroutineNTimes) {
  Assembler a;
  Label sub = a.NewLabel();
  // Popped after both repeat calls, this 55 shows that the calls left the stack as they found it.
  a.One(kVmOpPush, Imm(55));  // the stack must be as before afterwards
  a.Two(kVmOpMove, Imm(3), Mem(0));
  a.Two(kVmOpRepeatCall, To(sub), Mem(0));
  a.Two(kVmOpRepeatCall, To(sub), Imm(0));  // nothing
  a.One(kVmOpPop, Reg(5));
  a.None(kVmOpStop);
  a.Bind(sub);
  a.One(kVmOpIncrement, Reg(3));
  a.None(kVmOpReturn);
  Run(a, std::vector<uint8_t>(8));
  EXPECT_EQ(R(3), 3);
  EXPECT_EQ(DataI64(0), 3);
  EXPECT_EQ(R(5), 55);
  EXPECT_TRUE(Core0().stack.Empty());
}

// Register 3 ends at 2, so the second pass ran although the first pass had already executed Stop.
TEST_F(VmStackCalls, StopInsideARepeatCallTakesEffectAfterIt) {
  Assembler a;
  Label sub = a.NewLabel();
  a.Two(kVmOpRepeatCall, To(sub), Imm(2));
  a.One(kVmOpIncrement, Reg(4));  // not reached: running is 0 by now
  a.None(kVmOpStop);
  a.Bind(sub);
  a.One(kVmOpIncrement, Reg(3));
  a.None(kVmOpStop);
  a.None(kVmOpReturn);
  Run(a);
  EXPECT_EQ(R(3), 2);
  EXPECT_EQ(R(4), 0);
  EXPECT_EQ(Core0().verdict, 1);
}

// Push and pop move raw 64-bit patterns: 1.5 popped into integer register 0 keeps its bit pattern,
// and register 41 is double register 1.
TEST_F(VmStackCalls, PushedBitsPopAsTheyWere) {
  Assembler a;
  a.One(kVmOpPush, Dbl(1.5));
  a.One(kVmOpPop, Reg(0));
  a.One(kVmOpPush, Dbl(2.25));
  a.One(kVmOpPop, Reg(41));
  a.One(kVmOpPush, Imm(9));
  a.One(kVmOpPop, Mem(0));
  a.Two(kVmOpMove, Imm(-7), Reg(6));
  a.One(kVmOpPop, Reg(6));  // empty stack: the destination keeps its value
  a.None(kVmOpStop);
  Run(a, std::vector<uint8_t>(8));
  EXPECT_EQ(R(0), std::bit_cast<int64_t>(1.5));
  EXPECT_EQ(D(1), 2.25);
  EXPECT_EQ(DataI64(0), 9);
  EXPECT_EQ(R(6), -7);
}

// PushAll leaves register 31 on top, so the single pop takes 310. Pushing 310 back lets PopAll
// restore all 32 registers in order.
TEST_F(VmStackCalls, PushAllAndPopAllKeepRegisterOrder) {
  Assembler a;
  for (int r = 0; r < 32; ++r) a.Two(kVmOpMove, Imm(r * 10), Reg(r));
  a.None(kVmOpPushAll);
  a.One(kVmOpPop, Reg(40));  // register 31's value
  a.One(kVmOpPush, Imm(310));
  for (int r = 0; r < 32; ++r) a.Two(kVmOpMove, Imm(0), Reg(r));
  a.None(kVmOpPopAll);
  a.None(kVmOpStop);
  Run(a);
  // Register 40 is double register 0, so it holds the popped integer's bits.
  EXPECT_EQ(D(0), std::bit_cast<double>(int64_t{310}));
  for (int r = 0; r < 32; ++r) EXPECT_EQ(R(r), r * 10) << r;
}

// Each case closes core 0 after VerdictYes, so the verdict must stay 1, and the increment after
// the close must never run.
TEST_F(VmStackCalls, ClosingStopsTheRunAndReports) {
  struct CloseCase {
    const char* name;
    std::function<void(Assembler&)> close;
  } cases[] = {
      {"return on an empty stack", [](Assembler& a) { a.None(kVmOpReturn); }},
      {"12 with 0", [](Assembler& a) { a.One(kVmOpCloseIfZero, Imm(0)); }},
      {"DD with 0", [](Assembler& a) { a.Two(kVmOpClearSmall, Imm(0), Reg(3)); }},
      {"close inside a repeat call",
       [](Assembler& a) {
         // over lets the main flow skip the subroutine body once the repeat call returns.
         Label sub = a.NewLabel(), over = a.NewLabel();
         a.Two(kVmOpRepeatCall, To(sub), Imm(1000));
         a.One(kVmOpJump, To(over));
         a.Bind(sub);
         a.One(kVmOpCloseIfZero, Imm(0));
         a.None(kVmOpReturn);
         a.Bind(over);
       }},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assembler a;
    a.None(kVmOpVerdictYes);
    a.One(kVmOpCloseIfZero, Imm(5));  // not zero: goes on
    c.close(a);
    a.One(kVmOpIncrement, Reg(4));  // never reached
    a.None(kVmOpVerdictNo);
    a.None(kVmOpStop);

    // The console goes to a temporary file and is set back to nullptr before the file is closed,
    // so the VM keeps no pointer to a closed stream.
    FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    vm.console = console;
    Run(a);
    vm.console = nullptr;
    char text[64] = {};
    std::rewind(console);
    // Reading at most 63 bytes keeps the buffer's last zero, and only the n bytes read are
    // compared.
    size_t n = std::fread(text, 1, sizeof text - 1, console);
    std::fclose(console);

    EXPECT_EQ(vm.run.halt, VmHalt::kClosed);
    EXPECT_EQ(Core0().running, 0);
    EXPECT_EQ(Core0().verdict, 1);  // as the script left it
    EXPECT_EQ(R(4), 0);
    // The report names the core from 1, so core 0 shows as core_1.
    EXPECT_EQ(std::string(text, n), "\n\ncore_1_closed: total 0.00(s)");
  }
}

}  // namespace
}  // namespace vmtest
