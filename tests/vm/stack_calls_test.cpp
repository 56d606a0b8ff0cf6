// The core stack, calls and returns, repeat calls, and closing a core.
#include <gtest/gtest.h>

#include <cstdio>

#include "vm_assembler.h"

namespace vmtest {
namespace {

class VmStackCalls : public VmTest {};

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

TEST_F(VmStackCalls, CallAndReturn) {
  Assembler a;
  Label sub = a.NewLabel();
  a.One(OP_CALL, To(sub));
  a.One(OP_INCREMENT, Reg(4));  // after the return
  a.None(OP_STOP);
  a.Bind(sub);
  a.One(OP_INCREMENT, Reg(3));
  a.None(OP_RETURN);
  Run(a);
  EXPECT_EQ(R(3), 1);
  EXPECT_EQ(R(4), 1);
  EXPECT_TRUE(Core0().stack.Empty());
  EXPECT_EQ(Core0().verdict, 1);
}

TEST_F(VmStackCalls, CallBeyondTheCodeNeitherJumpsNorPushes) {
  Assembler a;
  a.One(OP_CALL, Imm(100000));
  a.None(OP_STOP);
  Run(a);
  EXPECT_EQ(Core0().verdict, 1);
  EXPECT_TRUE(Core0().stack.Empty());
}

TEST_F(VmStackCalls, ReturnToANonPositionGoesOn) {
  for (int64_t top : {int64_t{-1}, int64_t{1000}}) {
    SCOPED_TRACE(top);
    Assembler a;
    a.One(OP_PUSH, Imm(top));
    a.None(OP_RETURN);
    a.None(OP_STOP);
    Run(a);
    EXPECT_EQ(Core0().verdict, 1);
    EXPECT_EQ(g_vmRun.halt, VmHalt::kNone);
  }
}

TEST_F(VmStackCalls, CallIfPushesOnlyWhenItHolds) {
  Assembler a;
  Label sub = a.NewLabel();
  a.Target(OP_CALL_IF, Imm(1), Imm(2), VM_KIND_IMMEDIATE, PositionOf(sub), VM_CMP_EQUAL);
  a.Target(OP_CALL_IF, Imm(2), Imm(2), VM_KIND_IMMEDIATE, PositionOf(sub), VM_CMP_EQUAL);
  a.None(OP_STOP);
  a.Bind(sub);
  a.One(OP_INCREMENT, Reg(3));
  a.None(OP_RETURN);
  Run(a);
  EXPECT_EQ(R(3), 1);
  EXPECT_TRUE(Core0().stack.Empty());
}

TEST_F(VmStackCalls, RepeatCallRunsTheSubroutineNTimes) {
  Assembler a;
  Label sub = a.NewLabel();
  a.One(OP_PUSH, Imm(55));  // the stack must be as before afterwards
  a.Two(OP_MOVE, Imm(3), Mem(0));
  a.Two(OP_REPEAT_CALL, To(sub), Mem(0));
  a.Two(OP_REPEAT_CALL, To(sub), Imm(0));  // nothing
  a.One(OP_POP, Reg(5));
  a.None(OP_STOP);
  a.Bind(sub);
  a.One(OP_INCREMENT, Reg(3));
  a.None(OP_RETURN);
  Run(a, std::vector<uint8_t>(8));
  EXPECT_EQ(R(3), 3);
  EXPECT_EQ(DataI64(0), 3);
  EXPECT_EQ(R(5), 55);
  EXPECT_TRUE(Core0().stack.Empty());
}

TEST_F(VmStackCalls, StopInsideARepeatCallTakesEffectAfterIt) {
  Assembler a;
  Label sub = a.NewLabel();
  a.Two(OP_REPEAT_CALL, To(sub), Imm(2));
  a.One(OP_INCREMENT, Reg(4));  // not reached: running is 0 by now
  a.None(OP_STOP);
  a.Bind(sub);
  a.One(OP_INCREMENT, Reg(3));
  a.None(OP_STOP);
  a.None(OP_RETURN);
  Run(a);
  EXPECT_EQ(R(3), 2);
  EXPECT_EQ(R(4), 0);
  EXPECT_EQ(Core0().verdict, 1);
}

TEST_F(VmStackCalls, PushedBitsPopAsTheyWere) {
  Assembler a;
  a.One(OP_PUSH, Dbl(1.5));
  a.One(OP_POP, Reg(0));
  a.One(OP_PUSH, Dbl(2.25));
  a.One(OP_POP, Reg(41));
  a.One(OP_PUSH, Imm(9));
  a.One(OP_POP, Mem(0));
  a.Two(OP_MOVE, Imm(-7), Reg(6));
  a.One(OP_POP, Reg(6));  // empty stack: the destination keeps its value
  a.None(OP_STOP);
  Run(a, std::vector<uint8_t>(8));
  EXPECT_EQ(R(0), std::bit_cast<int64_t>(1.5));
  EXPECT_EQ(D(1), 2.25);
  EXPECT_EQ(DataI64(0), 9);
  EXPECT_EQ(R(6), -7);
}

TEST_F(VmStackCalls, PushAllAndPopAllKeepRegisterOrder) {
  Assembler a;
  for (int r = 0; r < 32; ++r) a.Two(OP_MOVE, Imm(r * 10), Reg(r));
  a.None(OP_PUSH_ALL);
  a.One(OP_POP, Reg(40));  // register 31's value
  a.One(OP_PUSH, Imm(310));
  for (int r = 0; r < 32; ++r) a.Two(OP_MOVE, Imm(0), Reg(r));
  a.None(OP_POP_ALL);
  a.None(OP_STOP);
  Run(a);
  EXPECT_EQ(D(0), std::bit_cast<double>(int64_t{310}));
  for (int r = 0; r < 32; ++r) EXPECT_EQ(R(r), r * 10) << r;
}

TEST_F(VmStackCalls, ClosingStopsTheRunAndReports) {
  struct CloseCase {
    const char* name;
    std::function<void(Assembler&)> close;
  } cases[] = {
      {"return on an empty stack", [](Assembler& a) { a.None(OP_RETURN); }},
      {"12 with 0", [](Assembler& a) { a.One(OP_CLOSE_IF_ZERO, Imm(0)); }},
      {"DD with 0", [](Assembler& a) { a.Two(OP_CLEAR_SMALL, Imm(0), Reg(3)); }},
      {"close inside a repeat call",
       [](Assembler& a) {
         Label sub = a.NewLabel(), over = a.NewLabel();
         a.Two(OP_REPEAT_CALL, To(sub), Imm(1000));
         a.One(OP_JUMP, To(over));
         a.Bind(sub);
         a.One(OP_CLOSE_IF_ZERO, Imm(0));
         a.None(OP_RETURN);
         a.Bind(over);
       }},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assembler a;
    a.None(OP_VERDICT_YES);
    a.One(OP_CLOSE_IF_ZERO, Imm(5));  // not zero: goes on
    c.close(a);
    a.One(OP_INCREMENT, Reg(4));  // never reached
    a.None(OP_VERDICT_NO);
    a.None(OP_STOP);

    FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    g_vmConsole = console;
    Run(a);
    g_vmConsole = nullptr;
    char text[64] = {};
    std::rewind(console);
    size_t n = std::fread(text, 1, sizeof text - 1, console);
    std::fclose(console);

    EXPECT_EQ(g_vmRun.halt, VmHalt::kClosed);
    EXPECT_EQ(Core0().running, 0);
    EXPECT_EQ(Core0().verdict, 1);  // as the script left it
    EXPECT_EQ(R(4), 0);
    EXPECT_EQ(std::string(text, n), "\n\ncore_1_closed: total 0.00(s)");
  }
}

}  // namespace
}  // namespace vmtest
