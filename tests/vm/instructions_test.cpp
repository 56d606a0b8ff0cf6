// The instruction set: each case is a short program ending in a stop, and
// the integer registers it must leave.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "vm/data_memory.h"
#include "vm_assembler.h"

namespace vmtest {
namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// One program per row; only the listed (register, value) pairs are checked. Registers the body
// never sets read 0, as the Not and Decrement rows show.
struct InstructionCase {
  const char* name;
  std::function<void(Assembler&)> body;
  std::vector<std::pair<int, int64_t>> registers;
};

void Set(Assembler& a, int r, int64_t v) { a.Two(kVmOpMove, Imm(v), Reg(r)); }

class VmInstructions : public VmTest {};

// Rotate and shift take the direction as their last argument, 0 for left and 1 for right. A rotate
// by 64 returns the value, a rotate by 65 clears it, and 1 rotated right lands in the sign bit as
// kMin.
TEST_F(VmInstructions, IntegerRegisterResults) {
  // 7 + 0.5 truncates to 7, and INT64_MAX + 1 wraps to kMin. 7 - 10 gives -3, and times -4 gives
  // 12. -7 / 3 puts quotient -2 in r1 and remainder -1 in r2 and leaves r4 alone. kMin / -1 gives
  // kMin and 0.
  const InstructionCase cases[] = {
      {"add", [](Assembler& a) { Set(a, 3, 7); a.Two(kVmOpAdd, Imm(5), Reg(3)); }, {{3, 12}}},
      {"add a double to an integer register truncates",
       [](Assembler& a) { Set(a, 3, 7); a.Two(kVmOpAdd, Dbl(0.5), Reg(3)); }, {{3, 7}}},
      {"add wraps", [](Assembler& a) { Set(a, 3, INT64_MAX); a.Two(kVmOpAdd, Imm(1), Reg(3)); }, {{3, kMin}}},
      {"subtract and multiply",
       [](Assembler& a) { Set(a, 3, 7); a.Two(kVmOpSubtract, Imm(10), Reg(3)); a.Two(kVmOpMultiply, Imm(-4), Reg(3)); },
       {{3, 12}}},
      {"divide: quotient and remainder",
       [](Assembler& a) { Set(a, 4, -7); a.Two(kVmOpDivide, Imm(3), Reg(4)); }, {{1, -2}, {2, -1}, {4, -7}}},
      {"divide by zero does nothing",
       [](Assembler& a) { Set(a, 1, 5); Set(a, 2, 6); a.Two(kVmOpDivide, Imm(0), Reg(4)); }, {{1, 5}, {2, 6}}},
      {"smallest integer divided by -1",
       [](Assembler& a) { Set(a, 4, kMin); a.Two(kVmOpDivide, Imm(-1), Reg(4)); }, {{1, kMin}, {2, 0}}},
      {"rotate left 1", [](Assembler& a) { Set(a, 3, 1); a.Two(kVmOpRotate, Imm(1), Reg(3), 0); }, {{3, 2}}},
      {"rotate left 64 leaves", [](Assembler& a) { Set(a, 3, 1); a.Two(kVmOpRotate, Imm(64), Reg(3), 0); }, {{3, 1}}},
      {"rotate left 65 clears", [](Assembler& a) { Set(a, 3, 1); a.Two(kVmOpRotate, Imm(65), Reg(3), 0); }, {{3, 0}}},
      {"rotate right 1", [](Assembler& a) { Set(a, 3, 1); a.Two(kVmOpRotate, Imm(1), Reg(3), 1); }, {{3, kMin}}},
      {"shift left 64 clears", [](Assembler& a) { Set(a, 3, 1); a.Two(kVmOpShift, Imm(64), Reg(3), 0); }, {{3, 0}}},
      {"shift right is arithmetic",
       [](Assembler& a) { Set(a, 3, -8); Set(a, 4, -8); a.Two(kVmOpShift, Imm(1), Reg(3), 1);
                          // -8 >> 1 is -4, and a count of 300 fills with the sign to give -1; in
                          // the next row a left shift by -1 clears 5.
                          a.Two(kVmOpShift, Imm(300), Reg(4), 1); },
       {{3, -4}, {4, -1}}},
      {"shift with a negative count",
       [](Assembler& a) { Set(a, 3, 5); a.Two(kVmOpShift, Imm(-1), Reg(3), 0); }, {{3, 0}}},
      {"logic", [](Assembler& a) { Set(a, 3, 0b1100); Set(a, 4, 0b1100); Set(a, 5, 0b1100);
                                   // 0b1100 & 0b1010 is 0b1000, | gives 0b1110, ^ gives 0b0110,
                                   // and Not of the unset r6 gives -1.
                                   a.Two(kVmOpAnd, Imm(0b1010), Reg(3)); a.Two(kVmOpOr, Imm(0b1010), Reg(4));
                                   a.Two(kVmOpXor, Imm(0b1010), Reg(5)); a.One(kVmOpNot, Reg(6)); },
       {{3, 0b1000}, {4, 0b1110}, {5, 0b0110}, {6, -1}}},
      {"increment and decrement",
       [](Assembler& a) { a.One(kVmOpIncrement, Reg(3)); a.One(kVmOpIncrement, Reg(3)); a.One(kVmOpDecrement, Reg(4)); },
       {{3, 2}, {4, -1}}},
      {"exchange", [](Assembler& a) { Set(a, 3, 1); Set(a, 4, 2); a.Two(kVmOpExchange, Reg(3), Reg(4)); },
       {{3, 2}, {4, 1}}},
      {"absolute values", [](Assembler& a) { a.Two(kVmOpAbs, Imm(-9), Reg(3)); a.Two(kVmOpAbs, Imm(kMin), Reg(4));
                                             // kMin has no positive counterpart and stays kMin;
                                             // Fabs of -2.5 into an integer register truncates to
                                             // 2.
                                             a.Two(kVmOpFabs, Dbl(-2.5), Reg(5)); },
       {{3, 9}, {4, kMin}, {5, 2}}},
      {"guard clamps and then holds",
       [](Assembler& a) { Set(a, 7, 20); a.Target(kVmOpGuard, Imm(0), Imm(10), 0, Imm(7)); Set(a, 7, 11);
                          // While the guard on register 7 stands, the later move of 11 ends as 10.
                          // Unguard on 8 lifts that guard, so 11 stands in r8.
                          Set(a, 8, 20); a.Target(kVmOpGuard, Imm(0), Imm(10), 0, Imm(8)); a.One(kVmOpUnguard, Imm(8));
                          Set(a, 8, 11); },
       {{7, 10}, {8, 11}}},
      {"guard of a register number above 31 does nothing",
       [](Assembler& a) { a.Target(kVmOpGuard, Imm(0), Imm(10), 0, Imm(32)); Set(a, 0, 50); }, {{0, 50}}},
      {"DD clears small values and keeps large ones",
       [](Assembler& a) { Set(a, 3, 8); Set(a, 4, 8); a.Two(kVmOpClearSmall, Imm(-5), Reg(3));
                          a.Two(kVmOpClearSmall, Imm(1000), Reg(4)); },
       {{3, 0}, {4, 8}}},
      {"allocate, write through the block, release",
       [](Assembler& a) { a.Two(kVmOpAllocate, Imm(16), Reg(4)); a.Two(kVmOpMove, Imm(77), RegAt(4));
                          // The first block allocated sits at kVmBlockFirst. 77 written through it
                          // reads back, a read after release gives 0, and allocating -1 bytes
                          // returns 0.
                          a.Two(kVmOpMove, RegAt(4), Reg(5)); a.One(kVmOpRelease, Reg(4)); a.Two(kVmOpMove, RegAt(4), Reg(6));
                          a.Two(kVmOpAllocate, Imm(-1), Reg(7)); },
       {{4, kVmBlockFirst}, {5, 77}, {6, 0}, {7, 0}}},
  };
  for (const InstructionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assembler a;
    c.body(a);
    a.None(kVmOpStop);
    Run(a);
    // kNone shows that the run ended at its stop and not by a fault or a spent budget.
    EXPECT_EQ(vm.run.halt, VmHalt::kNone);
    for (auto [r, v] : c.registers) EXPECT_EQ(R(r), v) << "register " << r;
  }
}

// Data starts as 48 bytes of 0xAA, so the untouched bytes show how many low bytes of the value
// each width wrote: 1, 2, 4 and 8.
TEST_F(VmInstructions, MovesWriteTheirWidthIntoData) {
  Assembler a;
  a.Two(kVmOpMove1, Imm(0x1122334455667788), Mem(0));
  a.Two(kVmOpMove2, Imm(0x1122334455667788), Mem(8));
  a.Two(kVmOpMove4, Imm(0x1122334455667788), Mem(16));
  a.Two(kVmOpMove, Imm(0x1122334455667788), Mem(24));
  a.Two(kVmOpMove1, Dbl(1.5), Mem(32));  // a floating value is still eight bytes
  a.Two(kVmOpMove, Imm(1), Mem(41));     // out of bounds: nothing
  a.None(kVmOpStop);
  Run(a, std::vector<uint8_t>(48, 0xAA));
  EXPECT_EQ(DataI64(0), static_cast<int64_t>(0xAAAAAAAAAAAAAA88));
  EXPECT_EQ(DataI64(8), static_cast<int64_t>(0xAAAAAAAAAAAA7788));
  EXPECT_EQ(DataI64(16), static_cast<int64_t>(0xAAAAAAAA55667788));
  EXPECT_EQ(DataI64(24), 0x1122334455667788);
  EXPECT_EQ(DataI64(32), std::bit_cast<int64_t>(1.5));
  // An 8-byte write at 41 would end at 49, past the 48 bytes, so byte 41 keeps 0xAA.
  EXPECT_EQ(vm.memory.data[41], 0xAA);
}

// Register numbers from 40 reach the double registers and 33 reaches float register 1, as D(n) and
// floatRegs show. 7 / 2 gives 3.5, 0 + 3 gives 3.0, and 0 * 1e300 gives 0.
TEST_F(VmInstructions, FloatingPointWorksInDoubleRegisters) {
  Assembler a;
  a.Two(kVmOpMove, Dbl(7.0), Reg(40));
  a.Two(kVmOpDivide, Dbl(2.0), Reg(40));  // quotient to double register 1
  a.Two(kVmOpAdd, Imm(3), Reg(42));       // a double register makes it floating
  a.One(kVmOpIncrement, Reg(33));
  a.Two(kVmOpMultiply, Dbl(1e300), Reg(43));
  a.None(kVmOpStop);
  Run(a);
  EXPECT_EQ(D(1), 3.5);
  EXPECT_EQ(D(2), 3.0);
  EXPECT_EQ(Core0().floatRegs[1], 1.0f);
  EXPECT_EQ(D(3), 0.0);
}

// Where execution goes: (code, expected verdict, expected halt).
TEST_F(VmInstructions, JumpsAndConditionalJumps) {
  // Each body either jumps to the label past the fall-through path or does not. The verdict starts
  // as 1, and only the fall-through path sets it to 0.
  struct JumpCase {
    const char* name;
    std::function<void(Assembler&, Label)> body;  // jumps to the label skip "verdict no; stop"
    bool jumps;
  };
  double nan = std::nan("");
  // NaN compares unequal to everything, itself included. 0.5 > 0 holds because the compare is done
  // in floating point, where truncating to integers would give 0 > 0. DE jumps when its register
  // is nonzero, so r3 = 3 jumps and an unset r3 falls through.
  const JumpCase cases[] = {
      {"1A", [](Assembler& a, Label l) { a.One(kVmOpJump, To(l)); }, true},
      {"1A through a register", [](Assembler& a, Label l) { a.Two(kVmOpMove, PositionOf(l), Reg(9)); a.One(kVmOpJump, Reg(9)); }, true},
      {"1D less", [](Assembler& a, Label l) { a.JumpIf(kVmCmpLess, Imm(-1), Imm(0), l); }, true},
      {"1D less is signed", [](Assembler& a, Label l) { a.JumpIf(kVmCmpLess, Imm(0), Imm(-1), l); }, false},
      {"1D equal", [](Assembler& a, Label l) { a.JumpIf(kVmCmpEqual, Imm(4), Imm(4), l); }, true},
      {"1D greater or equal", [](Assembler& a, Label l) { a.JumpIf(kVmCmpGreaterEqual, Imm(3), Imm(4), l); }, false},
      {"1D mode 6 never", [](Assembler& a, Label l) { a.JumpIf(6, Imm(1), Imm(1), l); }, false},
      {"1D NaN not equal", [nan](Assembler& a, Label l) { a.JumpIf(kVmCmpNotEqual, Dbl(nan), Imm(0), l); }, true},
      {"1D NaN equal", [nan](Assembler& a, Label l) { a.JumpIf(kVmCmpEqual, Dbl(nan), Dbl(nan), l); }, false},
      {"1D float compare", [](Assembler& a, Label l) { a.JumpIf(kVmCmpGreater, Dbl(0.5), Imm(0), l); }, true},
      {"1D target in a register",
       [](Assembler& a, Label l) { a.Two(kVmOpMove, PositionOf(l), Reg(9));
                                   // The target position is read from register 9, which holds the
                                   // label's position.
                                   a.Target(kVmOpJumpIf, Imm(1), Imm(1), kVmKindRegister, Imm(9), kVmCmpEqual); },
       true},
      {"1D with extra kind 2 does nothing",
       [](Assembler& a, Label l) { a.Target(kVmOpJumpIf, Imm(1), Imm(1), kVmKindIndirect, To(l), kVmCmpEqual); },
       false},
      {"DE with a count jumps", [](Assembler& a, Label l) { Set(a, 3, 3); a.Two(kVmOpLoop, To(l), Reg(3)); }, true},
      {"DE with 0 falls through", [](Assembler& a, Label l) { a.Two(kVmOpLoop, To(l), Reg(3)); }, false},
  };
  for (const JumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Assembler a;
    Label yes = a.NewLabel();
    c.body(a, yes);
    a.None(kVmOpVerdictNo);
    // Closes the run on the fall-through path, so that path never reaches the stop at the label.
    a.One(kVmOpCloseIfZero, Imm(0));
    a.Bind(yes);
    a.None(kVmOpStop);
    Run(a);
    EXPECT_EQ(Core0().verdict, c.jumps ? 1 : 0);
  }
}

// The loop jumps while the count is nonzero and decrements it on each jump. A count of 3 therefore
// runs the body four times, leaving r4 at 4 and r3 at 0.
TEST_F(VmInstructions, LoopCountsDown) {
  Assembler a;
  Label top = a.NewLabel();
  Set(a, 3, 3);
  a.Bind(top);
  a.One(kVmOpIncrement, Reg(4));
  a.Two(kVmOpLoop, To(top), Reg(3));
  a.None(kVmOpStop);
  Run(a);
  EXPECT_EQ(R(3), 0);
  EXPECT_EQ(R(4), 4);
}

TEST_F(VmInstructions, JumpTargetsAtTheEdgeOfTheCode) {
  // To the code size: ignored, execution goes on.
  Assembler past;
  past.One(kVmOpJump, Imm(0));
  past.None(kVmOpStop);
  std::vector<uint8_t> code = past.Code();
  // Overwrites the eight bytes from offset 3, where the jump's immediate target sits, with the
  // code size.
  coding::PutU64(&code[3], code.size());
  ASSERT_TRUE(Install(ScriptImage(code)));
  StartCore0();
  RunVmCore(vm);
  EXPECT_EQ(Core0().verdict, 1);
  // A target equal to the code size is not taken, so the stop runs and the verdict stays 1.
  EXPECT_EQ(vm.run.halt, VmHalt::kNone);

  // To the code limit: taken, and the run stops there, since no
  // instruction starts at the last byte.
  coding::PutU64(&code[3], code.size() - 1);
  ASSERT_TRUE(Install(ScriptImage(code)));
  StartCore0();
  RunVmCore(vm);
  EXPECT_EQ(Core0().currentPosition, code.size() - 1);
  EXPECT_EQ(vm.run.halt, VmHalt::kFault);
  // The fault leaves the verdict at 0 even though no verdict-no ran.
  EXPECT_EQ(Core0().verdict, 0);
}

// The last verdict before the stop is the one that holds, and the stop ends the run before the
// second increment.
TEST_F(VmInstructions, VerdictsAndStop) {
  Assembler a;
  a.None(kVmOpVerdictYes);
  a.None(kVmOpVerdictNo);
  a.None(kVmOpVerdictYes);
  a.One(kVmOpIncrement, Reg(3));
  a.None(kVmOpStop);
  a.One(kVmOpIncrement, Reg(3));  // not reached
  Run(a);
  EXPECT_EQ(Core0().verdict, 1);
  EXPECT_EQ(Core0().running, 0);
  EXPECT_EQ(R(3), 1);
}

TEST_F(VmInstructions, BasesShiftDataAccess) {
  Assembler a;
  a.One(kVmOpReadBase, Imm(8));
  a.One(kVmOpWriteBase, Imm(16));
  a.Two(kVmOpMove, Mem(0), Reg(3));  // reads data[8]
  a.Two(kVmOpMove, Reg(3), Mem(0));  // writes data[16]
  a.None(kVmOpStop);
  // 24 bytes, so the 8-byte write at base 16 ends exactly at the end of the data.
  std::vector<uint8_t> data(24, 0);
  data[8] = 42;
  Run(a, data);
  EXPECT_EQ(R(3), 42);
  EXPECT_EQ(vm.memory.data[16], 42);
  EXPECT_EQ(vm.memory.data[0], 0);
}

}  // namespace
}  // namespace vmtest
