// Handlers of moves, bit operations, arithmetic, blocks, bases and guards.
//
// Arithmetic and moves decide integer or floating point from their operands
// (ReadOperandNumber), reading operand 1 eight bytes wide. A destination of a
// refused kind makes the instruction do nothing at all.
#include <cmath>

#include "vm/handlers.h"
#include "vm/operand_access.h"
#include "vm/run_control.h"

namespace {

using namespace vmnum;

constexpr uint32_t Kinds(std::initializer_list<int> kinds) {
  uint32_t mask = 0;
  for (int k : kinds) mask |= 1u << k;
  return mask;
}
constexpr uint32_t kImmediates = Kinds({kVmKindImmediate, kVmKindImmediate2, kVmKindDouble});
constexpr uint32_t kConstants = Kinds({kVmKindImmediate2, kVmKindDouble});

// Bytes a new block zero-fills for one unit of work charged to the run.
constexpr uint64_t kBlockBytesPerWorkUnit = 64;

inline bool Refuses(uint8_t kind, uint32_t mask) { return kind < 32 && (mask >> kind) & 1; }

void MoveSized(VmState& vm, uint8_t size) {
  const VmInstruction& in = *vm.currentInstruction;
  if (PlainIntoRegister(in)) {
    VmCore& core = *vm.currentCore;
    GuardedStore(core, static_cast<uint32_t>(in.value2), PlainInt1(core, in));
    return;
  }
  if (Refuses(in.kind2, kImmediates)) return;
  VmNumber n = ReadOperandNumber(vm, size);
  if (n.isFloat) WriteOperandDouble(vm, 2, in.kind2, size, n.d);
  else WriteOperandInt(vm, 2, in.kind2, size, n.i);
}

template <typename IntOp>
void Bitwise(VmState& vm, IntOp op) {
  const VmInstruction& in = *vm.currentInstruction;
  if (Refuses(in.kind2, kImmediates)) return;
  int64_t a = ReadOperandInt(vm, 1, in.kind1, in.size1);
  int64_t b = ReadOperandInt(vm, 2, in.kind2, in.size2);
  WriteOperandInt(vm, 2, in.kind2, in.size2, op(b, a));
}

// op2 := op2 <op> op1, in integers or floating point.
template <typename IntOp, typename FloatOp>
void Arithmetic(VmState& vm, IntOp intOp, FloatOp floatOp) {
  const VmInstruction& in = *vm.currentInstruction;
  if (PlainIntoRegister(in)) {
    VmCore& core = *vm.currentCore;
    uint32_t n = static_cast<uint32_t>(in.value2);
    GuardedStore(core, n, intOp(core.intRegs[n], PlainInt1(core, in)));
    return;
  }
  if (Refuses(in.kind2, kConstants)) return;
  VmNumber a = ReadOperandNumber(vm, 3);
  if (a.isFloat) {
    double b = ReadOperandDouble(vm, 2, in.kind2, 3);
    WriteOperandDouble(vm, 2, in.kind2, in.size2, floatOp(b, a.d));
  } else {
    int64_t b = ReadOperandInt(vm, 2, in.kind2, in.size2);
    WriteOperandInt(vm, 2, in.kind2, in.size2, intOp(b, a.i));
  }
}

[[gnu::noinline]] void StepAnyOperand(VmState& vm, int64_t delta) {
  const VmInstruction& in = *vm.currentInstruction;
  if (Refuses(in.kind1, kImmediates)) return;
  VmNumber n = ReadOperandNumber(vm, in.size1);
  if (n.isFloat) WriteOperandDouble(vm, 1, in.kind1, in.size1, n.d + static_cast<double>(delta));
  else WriteOperandInt(vm, 1, in.kind1, in.size1, Add(n.i, delta));
}

// Increments and decrements of integer registers take the short path.
inline void Step(VmState& vm, int64_t delta) {
  const VmInstruction& in = *vm.currentInstruction;
  if (in.shape & kVmShapeOp1Reg) {
    VmCore& core = *vm.currentCore;
    uint32_t n = static_cast<uint32_t>(in.value1);
    GuardedStore(core, n, Add(core.intRegs[n], delta));
    return;
  }
  StepAnyOperand(vm, delta);
}

// Rotations and shifts act only on an eight-byte op2; a narrower one is
// read and written back unchanged.
template <typename CountOp>
void BitCount(VmState& vm, CountOp op) {
  const VmInstruction& in = *vm.currentInstruction;
  if (Refuses(in.kind2, kImmediates)) return;
  uint64_t count = static_cast<uint64_t>(ReadOperandInt(vm, 1, in.kind1, in.size1));
  int64_t v = ReadOperandInt(vm, 2, in.kind2, in.size2);
  if (in.size2 == 3 && count != 0) v = op(in.mode, v, count);
  WriteOperandInt(vm, 2, in.kind2, in.size2, v);
}

}  // namespace

void OpMove(VmState& vm) { MoveSized(vm, 3); }
void OpMove1(VmState& vm) { MoveSized(vm, 0); }
void OpMove2(VmState& vm) { MoveSized(vm, 1); }
void OpMove4(VmState& vm) { MoveSized(vm, 2); }

void OpExchange(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  VmNumber a = ReadOperandNumber(vm, 3);
  if (a.isFloat) {
    double b = ReadOperandDouble(vm, 2, in.kind2, 3);
    WriteOperandDouble(vm, 2, in.kind2, in.size2, a.d);
    WriteOperandDouble(vm, 1, in.kind1, in.size1, b);
  } else {
    int64_t b = ReadOperandInt(vm, 2, in.kind2, in.size2);
    WriteOperandInt(vm, 2, in.kind2, in.size2, a.i);
    WriteOperandInt(vm, 1, in.kind1, in.size1, b);
  }
}

void OpAnd(VmState& vm) { Bitwise(vm, [](int64_t b, int64_t a) { return b & a; }); }
void OpOr(VmState& vm) { Bitwise(vm, [](int64_t b, int64_t a) { return b | a; }); }
void OpXor(VmState& vm) { Bitwise(vm, [](int64_t b, int64_t a) { return b ^ a; }); }

void OpNot(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  if (Refuses(in.kind1, kImmediates)) return;
  WriteOperandInt(vm, 1, in.kind1, in.size1, ~ReadOperandInt(vm, 1, in.kind1, in.size1));
}

void OpIncrement(VmState& vm) { Step(vm, 1); }
void OpDecrement(VmState& vm) { Step(vm, -1); }

void OpAdd(VmState& vm) {
  Arithmetic(vm, [](int64_t b, int64_t a) { return Add(b, a); }, [](double b, double a) { return b + a; });
}
void OpSubtract(VmState& vm) {
  Arithmetic(vm, [](int64_t b, int64_t a) { return Sub(b, a); }, [](double b, double a) { return b - a; });
}
void OpMultiply(VmState& vm) {
  Arithmetic(vm, [](int64_t b, int64_t a) { return Mul(b, a); }, [](double b, double a) { return b * a; });
}

// Quotient and remainder go to integer registers 1 and 2 (a floating
// quotient to double register 1); op2 keeps its value. A zero divisor does
// nothing.
void OpDivide(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  if (Refuses(in.kind2, kConstants)) return;
  VmCore& core = *vm.currentCore;
  VmNumber a = ReadOperandNumber(vm, 3);
  if (a.isFloat) {
    if (a.d == 0.0) return;
    double b = ReadOperandDouble(vm, 2, in.kind2, 3);
    WriteRegisterDouble(core, kVmDoubleRegisterFirst + 1, b / a.d);
  } else {
    if (a.i == 0) return;
    int64_t b = ReadOperandInt(vm, 2, in.kind2, in.size2);
    WriteRegisterInt(core, 1, Div(b, a.i));
    WriteRegisterInt(core, 2, Rem(b, a.i));
  }
}

// Counts of 0 and 64 leave op2 as it is; counts above 64 clear it.
void OpRotate(VmState& vm) {
  BitCount(vm, [](uint8_t mode, int64_t v, uint64_t count) -> int64_t {
    if (mode > 1 || count == 64) return v;
    if (count > 64) return 0;
    return mode == 0 ? RotateLeft(v, static_cast<unsigned>(count)) : RotateRight(v, static_cast<unsigned>(count));
  });
}

void OpShift(VmState& vm) {
  BitCount(vm, [](uint8_t mode, int64_t v, uint64_t count) -> int64_t {
    if (mode == 0) return ShiftLeft(v, count);
    if (mode == 1) return ShiftRightArithmetic(v, count);
    return v;
  });
}

// The block's address is written sign-extended from 32 bits; 0 when op1 is 0
// or the block cannot be had. Zero-filling a large block is work the run's
// clock must see.
void OpAllocate(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  if (Refuses(in.kind2, kConstants)) return;
  VmNumber n = ReadOperandNumber(vm, 3);
  if (n.isFloat) return;
  uint32_t address = n.i == 0 ? 0 : AllocateVmBlock(vm, static_cast<uint64_t>(n.i));
  if (address != 0) ChargeVmWork(vm, static_cast<uint64_t>(n.i) / kBlockBytesPerWorkUnit);
  WriteOperandInt(vm, 2, in.kind2, in.size2, static_cast<int32_t>(address));
}

void OpRelease(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  if (Refuses(in.kind1, kImmediates)) return;
  int64_t address = ReadOperandInt(vm, 1, in.kind1, in.size1);
  if (address != 0) ReleaseVmBlock(vm, static_cast<uint32_t>(address));
}

void OpAbs(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  if (Refuses(in.kind2, kConstants)) return;
  WriteOperandInt(vm, 2, in.kind2, in.size2, Abs(ReadOperandInt(vm, 1, in.kind1, in.size1)));
}

void OpFabs(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  if (Refuses(in.kind2, kConstants)) return;
  WriteOperandDouble(vm, 2, in.kind2, in.size2, std::fabs(ReadOperandDouble(vm, 1, in.kind1, in.size1)));
}

void OpReadBase(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  vm.memory.readBase = static_cast<int32_t>(static_cast<uint32_t>(ReadOperandInt(vm, 1, in.kind1, in.size1)));
}

void OpWriteBase(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  vm.memory.writeBase = static_cast<int32_t>(static_cast<uint32_t>(ReadOperandInt(vm, 1, in.kind1, in.size1)));
}

// Guards integer register <extra value> to [op1, op2] and clamps what it
// holds.
void OpGuard(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  if (in.extraValue < 0 || in.extraValue >= kVmIntRegisters) return;
  uint32_t n = static_cast<uint32_t>(in.extraValue);
  VmCore& core = *vm.currentCore;
  VmGuard& guard = core.guards[n];
  guard.lower = ReadOperandInt(vm, 1, in.kind1, in.size1);
  guard.upper = ReadOperandInt(vm, 2, in.kind2, in.size2);
  guard.active = 1;
  int64_t& r = core.intRegs[n];
  if (r > guard.upper) r = guard.upper;
  else if (r < guard.lower) r = guard.lower;
}

void OpUnguard(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  int64_t n = ReadOperandInt(vm, 1, in.kind1, in.size1);
  if (n >= 0 && n < kVmIntRegisters) vm.currentCore->guards[n].active = 0;
}
