// Handlers of closing and sleeping, the stack, jumps and calls, and verdicts.
//
// Targets of 1A, 1B, DE and DF beyond the code are ignored; targets of 1D and
// 1E are taken as they are, and a run that reaches a position where no
// instruction starts stops there (StepVmCore).
#include "vm/handlers.h"
#include "vm/interpreter.h"
#include "vm/operand_access.h"
#include "vm/run_control.h"
#include "vm/stack.h"

namespace {

// The jump target in operand 1 of 1A, 1B, DE and DF: kind 0 the operand's
// value itself, otherwise the operand read as an integer; the low 32 bits.
[[gnu::always_inline]] inline uint32_t JumpTarget(VmState& vm, const VmInstruction& in) {
  if (in.kind1 == kVmKindData) return static_cast<uint32_t>(in.value1);
  return static_cast<uint32_t>(ReadValueInt(vm, in.kind1, in.size1, in.value1));
}

[[gnu::always_inline]] inline bool WithinCode(const VmState& vm, uint32_t target) {
  return target <= vm.memory.codeLimit;
}

// A target held in a register: integer registers give their low 32 bits,
// float and double registers their value truncated, any other number
// 0xFFFFFFFF.
uint32_t ReadRegisterTarget(const VmCore& core, int64_t n) {
  if (n >= 0 && n < kVmNoRegisterFirst) return static_cast<uint32_t>(ReadRegisterInt(core, static_cast<uint32_t>(n)));
  return 0xFFFFFFFFu;
}

// The return position, then the jump. A push the stack cannot take is
// dropped and the jump still happens.
void CallTo(VmCore& core, uint32_t target) {
  PushValue(core, core.nextPosition);
  core.nextPosition = target;
}

// The extra target of 1D and 1E: a register (kind 3) or the extra value
// itself (kinds 0, 1, 5). False for any other extra kind.
bool ExtraTarget(const VmCore& core, const VmInstruction& in, uint32_t* target) {
  switch (in.extraKind) {
    case kVmKindRegister:
      *target = ReadRegisterTarget(core, in.extraValue);
      return true;
    case kVmKindData:
    case kVmKindImmediate:
    case kVmKindImmediate2:
      *target = static_cast<uint32_t>(in.extraValue);
      return true;
    default:
      return false;
  }
}

template <typename T>
bool Compare(uint8_t mode, T a, T b) {
  switch (mode) {
    case kVmCmpLess: return a < b;
    case kVmCmpLessEqual: return a <= b;
    case kVmCmpNotEqual: return a != b;
    case kVmCmpGreater: return a > b;
    case kVmCmpGreaterEqual: return a >= b;
    case kVmCmpEqual: return a == b;
    default: return false;
  }
}

[[gnu::noinline]] bool AnyConditionHolds(VmState& vm, const VmInstruction& in) {
  VmNumber a = ReadOperandNumber(vm, 3);
  if (a.isFloat) {
    return Compare(in.mode, a.d, ReadOperandDouble(vm, 2, in.kind2, 3));
  }
  return Compare(in.mode, a.i, ReadOperandInt(vm, 2, in.kind2, in.size2));
}

// The loop test of compiled scripts, plain integers on both sides, takes
// the short path.
[[gnu::always_inline]] inline bool ConditionHolds(VmState& vm, const VmInstruction& in) {
  if (BothPlainIntegers(in)) {
    const VmCore& core = *vm.currentCore;
    return Compare(in.mode, PlainInt1(core, in), PlainInt2(core, in));
  }
  return AnyConditionHolds(vm, in);
}

}  // namespace

void OpCloseIfZero(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  if (ReadOperandInt(vm, 1, in.kind1, in.size1) == 0) CloseVmCore(vm);
}

void OpSleep(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  SleepWithinVmBudget(vm, ReadOperandInt(vm, 1, in.kind1, in.size1));
}

void OpPush(VmState& vm) {
  VmNumber n = ReadOperandNumber(vm, 3);
  PushValue(*vm.currentCore, n.isFloat ? vmnum::DoubleToBits(n.d) : n.i);
}

void OpPushAll(VmState& vm) {
  VmCore& core = *vm.currentCore;
  for (int r = 0; r < kVmIntRegisters; ++r) PushValue(core, core.intRegs[r]);
}

// The popped bits go to integer registers as an integer, to float and double
// registers as a double, and to memory as eight bytes. An empty stack pops
// nothing and leaves the destination as it was.
void OpPop(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  VmCore& core = *vm.currentCore;
  int64_t v;
  if (!PopValue(core, &v)) return;
  switch (in.kind1) {
    case kVmKindRegister:
      if (in.value1 < kVmIntRegisters) WriteRegisterInt(core, static_cast<uint32_t>(in.value1), v);
      else WriteOperandDouble(vm, 1, in.kind1, in.size1, vmnum::BitsToDouble(v));
      break;
    case kVmKindData:
    case kVmKindIndirect:
    case kVmKindRegIndirect:
      WriteOperandInt(vm, 1, in.kind1, 3, v);
      break;
    default:
      break;
  }
}

void OpPopAll(VmState& vm) {
  VmCore& core = *vm.currentCore;
  for (int r = kVmIntRegisters - 1; r >= 0; --r) {
    int64_t v;
    if (!PopValue(core, &v)) return;
    WriteRegisterInt(core, static_cast<uint32_t>(r), v);
  }
}

void OpJump(VmState& vm) {
  uint32_t target = JumpTarget(vm, *vm.currentInstruction);
  if (WithinCode(vm, target)) vm.currentCore->nextPosition = target;
}

void OpCall(VmState& vm) {
  uint32_t target = JumpTarget(vm, *vm.currentInstruction);
  if (WithinCode(vm, target)) CallTo(*vm.currentCore, target);
}

// A return with nothing to return to closes the core; a popped value that
// is not a code position is dropped and execution goes on after the return.
void OpReturn(VmState& vm) {
  VmCore& core = *vm.currentCore;
  if (core.stack.Empty()) {
    CloseVmCore(vm);
    return;
  }
  int64_t v;
  if (PopValue(core, &v) && v >= 0 && v <= vm.memory.codeLimit) core.nextPosition = static_cast<uint32_t>(v);
}

void OpJumpIf(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  uint32_t target;
  if (ExtraTarget(*vm.currentCore, in, &target) && ConditionHolds(vm, in)) vm.currentCore->nextPosition = target;
}

void OpCallIf(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  uint32_t target;
  if (ExtraTarget(*vm.currentCore, in, &target) && ConditionHolds(vm, in)) CallTo(*vm.currentCore, target);
}

void OpVerdictYes(VmState& vm) { vm.currentCore->verdict = 1; }
void OpVerdictNo(VmState& vm) { vm.currentCore->verdict = 0; }

void OpStop(VmState& vm) {
  vm.currentCore->running = 0;
  vm.currentCore->verdict = 1;
}

void OpClearSmall(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  int64_t a = ReadOperandInt(vm, 1, in.kind1, in.size1);
  if (a == 0) CloseVmCore(vm);
  else if (a >= -999 && a <= 999) WriteOperandInt(vm, 2, in.kind2, in.size2, 0);
}

void OpLoop(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  int64_t n = ReadOperandInt(vm, 2, in.kind2, in.size2);
  if (n == 0) return;
  uint32_t target = JumpTarget(vm, in);
  if (!WithinCode(vm, target)) return;
  vm.currentCore->nextPosition = target;
  WriteOperandInt(vm, 2, in.kind2, in.size2, vmnum::Sub(n, 1));
}

// Calls the subroutine at op1 op2 times, stepping it here until it returns
// to the position after DF each time. The nested steps do not look at the
// running byte (a stop inside takes effect afterwards), but a closed core,
// a spent budget or a fault ends the repeat at once.
void OpRepeatCall(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  VmCore& core = *vm.currentCore;
  VmRunState& run = vm.run;
  int64_t n = ReadOperandInt(vm, 2, in.kind2, in.size2);
  if (n == 0) return;
  uint32_t target = JumpTarget(vm, in);
  if (!WithinCode(vm, target)) return;
  if (run.repeatDepth >= kVmMaxRepeatDepth) {
    HaltVmCore(vm, VmHalt::kFault);
    return;
  }
  ++run.repeatDepth;
  const uint32_t r = core.nextPosition;
  CallTo(core, target);
  while (VmStepAllowed(vm)) {
    StepVmCore(vm);
    if (run.halt != VmHalt::kNone) break;
    if (core.nextPosition == r) {
      n = vmnum::Sub(n, 1);
      CallTo(core, target);
      if (n == 0) break;
    }
  }
  --run.repeatDepth;
  if (run.halt != VmHalt::kNone) return;
  int64_t v;
  core.nextPosition = PopValue(core, &v) ? static_cast<uint32_t>(v) : r;
}
