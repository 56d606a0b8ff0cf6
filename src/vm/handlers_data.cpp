// Handlers of moves, bit operations, arithmetic, blocks, bases and guards.
//
// Arithmetic and moves decide integer or floating point from their operands
// (ReadOperandNumber), reading operand 1 eight bytes wide. A destination of a
// refused kind makes the instruction do nothing at all.
#include <cmath>

#include "vm/handlers.h"
#include "vm/operand_access.h"
#include "vm/program_file.h"

namespace {

using namespace vmnum;

constexpr uint32_t Kinds(std::initializer_list<int> kinds) {
  uint32_t mask = 0;
  for (int k : kinds) mask |= 1u << k;
  return mask;
}
constexpr uint32_t kImmediates = Kinds({VM_KIND_IMMEDIATE, VM_KIND_IMMEDIATE2, VM_KIND_DOUBLE});
constexpr uint32_t kConstants = Kinds({VM_KIND_IMMEDIATE2, VM_KIND_DOUBLE});

inline bool Refuses(uint8_t kind, uint32_t mask) { return kind < 32 && (mask >> kind) & 1; }

inline const VmInstruction& In() { return *g_vmCurrentInstruction; }

void MoveSized(uint8_t size) {
  const VmInstruction& in = In();
  if (PlainIntoRegister(in)) {
    GuardedStore(static_cast<uint32_t>(in.value2), PlainInt1(in));
    return;
  }
  if (Refuses(in.kind2, kImmediates)) return;
  VmNumber n = ReadOperandNumber(size);
  if (n.isFloat) WriteOperandDouble(2, in.kind2, size, n.d);
  else WriteOperandInt(2, in.kind2, size, n.i);
}

template <typename IntOp>
void Bitwise(IntOp op) {
  const VmInstruction& in = In();
  if (Refuses(in.kind2, kImmediates)) return;
  int64_t a = ReadOperandInt(1, in.kind1, in.size1);
  int64_t b = ReadOperandInt(2, in.kind2, in.size2);
  WriteOperandInt(2, in.kind2, in.size2, op(b, a));
}

// op2 := op2 <op> op1, in integers or floating point.
template <typename IntOp, typename FloatOp>
void Arithmetic(IntOp intOp, FloatOp floatOp) {
  const VmInstruction& in = In();
  if (PlainIntoRegister(in)) {
    uint32_t n = static_cast<uint32_t>(in.value2);
    GuardedStore(n, intOp(g_vmCurrentCore->intRegs[n], PlainInt1(in)));
    return;
  }
  if (Refuses(in.kind2, kConstants)) return;
  VmNumber a = ReadOperandNumber(3);
  if (a.isFloat) {
    double b = ReadOperandDouble(2, in.kind2, 3);
    WriteOperandDouble(2, in.kind2, in.size2, floatOp(b, a.d));
  } else {
    int64_t b = ReadOperandInt(2, in.kind2, in.size2);
    WriteOperandInt(2, in.kind2, in.size2, intOp(b, a.i));
  }
}

[[gnu::noinline]] void StepAnyOperand(int64_t delta) {
  const VmInstruction& in = In();
  if (Refuses(in.kind1, kImmediates)) return;
  VmNumber n = ReadOperandNumber(in.size1);
  if (n.isFloat) WriteOperandDouble(1, in.kind1, in.size1, n.d + static_cast<double>(delta));
  else WriteOperandInt(1, in.kind1, in.size1, Add(n.i, delta));
}

// Increments and decrements of integer registers take the short path.
inline void Step(int64_t delta) {
  const VmInstruction& in = In();
  if (in.shape & VM_SHAPE_OP1_REG) {
    uint32_t n = static_cast<uint32_t>(in.value1);
    GuardedStore(n, Add(g_vmCurrentCore->intRegs[n], delta));
    return;
  }
  StepAnyOperand(delta);
}

// Rotations and shifts act only on an eight-byte op2; a narrower one is
// read and written back unchanged.
template <typename CountOp>
void BitCount(CountOp op) {
  const VmInstruction& in = In();
  if (Refuses(in.kind2, kImmediates)) return;
  uint64_t count = static_cast<uint64_t>(ReadOperandInt(1, in.kind1, in.size1));
  int64_t v = ReadOperandInt(2, in.kind2, in.size2);
  if (in.size2 == 3 && count != 0) v = op(in.mode, v, count);
  WriteOperandInt(2, in.kind2, in.size2, v);
}

}  // namespace

void OpMove() { MoveSized(3); }
void OpMove1() { MoveSized(0); }
void OpMove2() { MoveSized(1); }
void OpMove4() { MoveSized(2); }

void OpExchange() {
  const VmInstruction& in = In();
  VmNumber a = ReadOperandNumber(3);
  if (a.isFloat) {
    double b = ReadOperandDouble(2, in.kind2, 3);
    WriteOperandDouble(2, in.kind2, in.size2, a.d);
    WriteOperandDouble(1, in.kind1, in.size1, b);
  } else {
    int64_t b = ReadOperandInt(2, in.kind2, in.size2);
    WriteOperandInt(2, in.kind2, in.size2, a.i);
    WriteOperandInt(1, in.kind1, in.size1, b);
  }
}

void OpAnd() { Bitwise([](int64_t b, int64_t a) { return b & a; }); }
void OpOr() { Bitwise([](int64_t b, int64_t a) { return b | a; }); }
void OpXor() { Bitwise([](int64_t b, int64_t a) { return b ^ a; }); }

void OpNot() {
  const VmInstruction& in = In();
  if (Refuses(in.kind1, kImmediates)) return;
  WriteOperandInt(1, in.kind1, in.size1, ~ReadOperandInt(1, in.kind1, in.size1));
}

void OpIncrement() { Step(1); }
void OpDecrement() { Step(-1); }

void OpAdd() {
  Arithmetic([](int64_t b, int64_t a) { return Add(b, a); }, [](double b, double a) { return b + a; });
}
void OpSubtract() {
  Arithmetic([](int64_t b, int64_t a) { return Sub(b, a); }, [](double b, double a) { return b - a; });
}
void OpMultiply() {
  Arithmetic([](int64_t b, int64_t a) { return Mul(b, a); }, [](double b, double a) { return b * a; });
}

// Quotient and remainder go to integer registers 1 and 2 (a floating
// quotient to double register 1); op2 keeps its value. A zero divisor does
// nothing.
void OpDivide() {
  const VmInstruction& in = In();
  if (Refuses(in.kind2, kConstants)) return;
  VmNumber a = ReadOperandNumber(3);
  if (a.isFloat) {
    if (a.d == 0.0) return;
    double b = ReadOperandDouble(2, in.kind2, 3);
    WriteRegisterDouble(kVmDoubleRegisterFirst + 1, b / a.d);
  } else {
    if (a.i == 0) return;
    int64_t b = ReadOperandInt(2, in.kind2, in.size2);
    WriteRegisterInt(1, Div(b, a.i));
    WriteRegisterInt(2, Rem(b, a.i));
  }
}

// Counts of 0 and 64 leave op2 as it is; counts above 64 clear it.
void OpRotate() {
  BitCount([](uint8_t mode, int64_t v, uint64_t count) -> int64_t {
    if (mode > 1 || count == 64) return v;
    if (count > 64) return 0;
    return mode == 0 ? RotateLeft(v, static_cast<unsigned>(count)) : RotateRight(v, static_cast<unsigned>(count));
  });
}

void OpShift() {
  BitCount([](uint8_t mode, int64_t v, uint64_t count) -> int64_t {
    if (mode == 0) return ShiftLeft(v, count);
    if (mode == 1) return ShiftRightArithmetic(v, count);
    return v;
  });
}

// The block's address is written sign-extended from 32 bits; 0 when op1 is 0
// or the block cannot be had.
void OpAllocate() {
  const VmInstruction& in = In();
  if (Refuses(in.kind2, kConstants)) return;
  VmNumber n = ReadOperandNumber(3);
  if (n.isFloat) return;
  uint32_t address = n.i == 0 ? 0 : AllocateVmBlock(static_cast<uint64_t>(n.i));
  WriteOperandInt(2, in.kind2, in.size2, static_cast<int32_t>(address));
}

void OpRelease() {
  const VmInstruction& in = In();
  if (Refuses(in.kind1, kImmediates)) return;
  int64_t address = ReadOperandInt(1, in.kind1, in.size1);
  if (address != 0) ReleaseVmBlock(static_cast<uint32_t>(address));
}

void OpAbs() {
  const VmInstruction& in = In();
  if (Refuses(in.kind2, kConstants)) return;
  WriteOperandInt(2, in.kind2, in.size2, Abs(ReadOperandInt(1, in.kind1, in.size1)));
}

void OpFabs() {
  const VmInstruction& in = In();
  if (Refuses(in.kind2, kConstants)) return;
  WriteOperandDouble(2, in.kind2, in.size2, std::fabs(ReadOperandDouble(1, in.kind1, in.size1)));
}

void OpReadBase() {
  const VmInstruction& in = In();
  g_vmMemory.readBase = static_cast<int32_t>(static_cast<uint32_t>(ReadOperandInt(1, in.kind1, in.size1)));
}

void OpWriteBase() {
  const VmInstruction& in = In();
  g_vmMemory.writeBase = static_cast<int32_t>(static_cast<uint32_t>(ReadOperandInt(1, in.kind1, in.size1)));
}

// Guards integer register <extra value> to [op1, op2] and clamps what it
// holds.
void OpGuard() {
  const VmInstruction& in = In();
  if (in.extraValue < 0 || in.extraValue >= kVmIntRegisters) return;
  uint32_t n = static_cast<uint32_t>(in.extraValue);
  VmCore& core = *g_vmCurrentCore;
  VmGuard& guard = core.guards[n];
  guard.lower = ReadOperandInt(1, in.kind1, in.size1);
  guard.upper = ReadOperandInt(2, in.kind2, in.size2);
  guard.active = 1;
  int64_t& r = core.intRegs[n];
  if (r > guard.upper) r = guard.upper;
  else if (r < guard.lower) r = guard.lower;
}

void OpUnguard() {
  const VmInstruction& in = In();
  int64_t n = ReadOperandInt(1, in.kind1, in.size1);
  if (n >= 0 && n < kVmIntRegisters) g_vmCurrentCore->guards[n].active = 0;
}
