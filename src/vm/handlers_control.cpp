// Handlers of closing and sleeping, the stack, jumps and calls, and verdicts.
//
// Targets of 1A, 1B, DE and DF beyond the code are ignored; targets of 1D and
// 1E are taken as they are, and a run that reaches a position where no
// instruction starts stops there (StepVmCore).
#include "vm/handlers.h"
#include "vm/interpreter.h"
#include "vm/operand_access.h"
#include "vm/program_file.h"
#include "vm/run_control.h"
#include "vm/stack.h"

uint32_t JumpTarget(const VmInstruction& in, int w) {
  uint8_t kind = w == 1 ? in.kind1 : in.kind2;
  uint8_t size = w == 1 ? in.size1 : in.size2;
  int64_t value = w == 1 ? in.value1 : in.value2;
  if (kind == VM_KIND_DATA) return static_cast<uint32_t>(value);
  return static_cast<uint32_t>(ReadValueInt(kind, size, value));
}

namespace {

inline const VmInstruction& In() { return *g_vmCurrentInstruction; }

inline bool WithinCode(uint32_t target) { return target <= g_vmMemory.codeLimit; }

// A target held in a register: integer registers give their low 32 bits,
// float and double registers their value truncated, any other number
// 0xFFFFFFFF.
uint32_t ReadRegisterTarget(int64_t n) {
  if (n >= 0 && n < kVmNoRegisterFirst) return static_cast<uint32_t>(ReadRegisterInt(static_cast<uint32_t>(n)));
  return 0xFFFFFFFFu;
}

// The return position, then the jump. A push the stack cannot take is
// dropped and the jump still happens.
void CallTo(uint32_t target) {
  PushValue(g_vmCurrentCore->nextPosition);
  g_vmCurrentCore->nextPosition = target;
}

// The extra target of 1D and 1E: a register (kind 3) or the extra value
// itself (kinds 0, 1, 5). False for any other extra kind.
bool ExtraTarget(const VmInstruction& in, uint32_t* target) {
  switch (in.extraKind) {
    case VM_KIND_REGISTER:
      *target = ReadRegisterTarget(in.extraValue);
      return true;
    case VM_KIND_DATA:
    case VM_KIND_IMMEDIATE:
    case VM_KIND_IMMEDIATE2:
      *target = static_cast<uint32_t>(in.extraValue);
      return true;
    default:
      return false;
  }
}

template <typename T>
bool Compare(uint8_t mode, T a, T b) {
  switch (mode) {
    case VM_CMP_LESS: return a < b;
    case VM_CMP_LESS_EQUAL: return a <= b;
    case VM_CMP_NOT_EQUAL: return a != b;
    case VM_CMP_GREATER: return a > b;
    case VM_CMP_GREATER_EQUAL: return a >= b;
    case VM_CMP_EQUAL: return a == b;
    default: return false;
  }
}

bool ConditionHolds(const VmInstruction& in) {
  // The loop test of compiled scripts: plain integers on both sides.
  if (BothPlainIntegers(in)) return Compare(in.mode, PlainInt1(in), PlainInt2(in));
  VmNumber a = ReadOperandNumber(3);
  if (a.isFloat) {
    return Compare(in.mode, a.d, ReadOperandDouble(2, in.kind2, 3));
  }
  return Compare(in.mode, a.i, ReadOperandInt(2, in.kind2, in.size2));
}

}  // namespace

void OpCloseIfZero() {
  const VmInstruction& in = In();
  if (ReadOperandInt(1, in.kind1, in.size1) == 0) CloseVmCore();
}

void OpSleep() {
  const VmInstruction& in = In();
  SleepWithinVmBudget(ReadOperandInt(1, in.kind1, in.size1));
}

void OpPush() {
  VmNumber n = ReadOperandNumber(3);
  PushValue(n.isFloat ? vmnum::DoubleToBits(n.d) : n.i);
}

void OpPushAll() {
  for (int r = 0; r < kVmIntRegisters; ++r) PushValue(g_vmCurrentCore->intRegs[r]);
}

// The popped bits go to integer registers as an integer, to float and double
// registers as a double, and to memory as eight bytes. An empty stack pops
// nothing and leaves the destination as it was.
void OpPop() {
  const VmInstruction& in = In();
  int64_t v;
  if (!PopValue(&v)) return;
  switch (in.kind1) {
    case VM_KIND_REGISTER:
      if (in.value1 < kVmIntRegisters) WriteRegisterInt(static_cast<uint32_t>(in.value1), v);
      else WriteOperandDouble(1, in.kind1, in.size1, vmnum::BitsToDouble(v));
      break;
    case VM_KIND_DATA:
    case VM_KIND_INDIRECT:
    case VM_KIND_REG_INDIRECT:
      WriteOperandInt(1, in.kind1, 3, v);
      break;
    default:
      break;
  }
}

void OpPopAll() {
  for (int r = kVmIntRegisters - 1; r >= 0; --r) {
    int64_t v;
    if (!PopValue(&v)) return;
    WriteRegisterInt(static_cast<uint32_t>(r), v);
  }
}

void OpJump() {
  uint32_t target = JumpTarget(In(), 1);
  if (WithinCode(target)) g_vmCurrentCore->nextPosition = target;
}

void OpCall() {
  uint32_t target = JumpTarget(In(), 1);
  if (WithinCode(target)) CallTo(target);
}

// A return with nothing to return to closes the core; a popped value that
// is not a code position is dropped and execution goes on after the return.
void OpReturn() {
  VmCore& core = *g_vmCurrentCore;
  if (core.stack.Empty()) {
    CloseVmCore();
    return;
  }
  int64_t v;
  if (PopValue(&v) && v >= 0 && v <= g_vmMemory.codeLimit) core.nextPosition = static_cast<uint32_t>(v);
}

void OpJumpIf() {
  const VmInstruction& in = In();
  uint32_t target;
  if (ExtraTarget(in, &target) && ConditionHolds(in)) g_vmCurrentCore->nextPosition = target;
}

void OpCallIf() {
  const VmInstruction& in = In();
  uint32_t target;
  if (ExtraTarget(in, &target) && ConditionHolds(in)) CallTo(target);
}

void OpVerdictYes() { g_vmCurrentCore->verdict = 1; }
void OpVerdictNo() { g_vmCurrentCore->verdict = 0; }

void OpStop() {
  g_vmCurrentCore->running = 0;
  g_vmCurrentCore->verdict = 1;
}

void OpClearSmall() {
  const VmInstruction& in = In();
  int64_t a = ReadOperandInt(1, in.kind1, in.size1);
  if (a == 0) CloseVmCore();
  else if (a >= -999 && a <= 999) WriteOperandInt(2, in.kind2, in.size2, 0);
}

void OpLoop() {
  const VmInstruction& in = In();
  int64_t n = ReadOperandInt(2, in.kind2, in.size2);
  if (n == 0) return;
  uint32_t target = JumpTarget(in, 1);
  if (!WithinCode(target)) return;
  g_vmCurrentCore->nextPosition = target;
  WriteOperandInt(2, in.kind2, in.size2, vmnum::Sub(n, 1));
}

// Calls the subroutine at op1 op2 times, stepping it here until it returns
// to the position after DF each time. The nested steps do not look at the
// running byte (a stop inside takes effect afterwards), but a closed core,
// a spent budget or a fault ends the repeat at once.
void OpRepeatCall() {
  const VmInstruction& in = In();
  VmCore& core = *g_vmCurrentCore;
  int64_t n = ReadOperandInt(2, in.kind2, in.size2);
  if (n == 0) return;
  uint32_t target = JumpTarget(in, 1);
  if (!WithinCode(target)) return;
  if (g_vmRun.repeatDepth >= kVmMaxRepeatDepth) {
    HaltVmCore(VmHalt::kFault);
    return;
  }
  ++g_vmRun.repeatDepth;
  const uint32_t r = core.nextPosition;
  CallTo(target);
  while (VmStepAllowed()) {
    StepVmCore();
    if (g_vmRun.halt != VmHalt::kNone) break;
    if (core.nextPosition == r) {
      n = vmnum::Sub(n, 1);
      CallTo(target);
      if (n == 0) break;
    }
  }
  --g_vmRun.repeatDepth;
  if (g_vmRun.halt != VmHalt::kNone) return;
  int64_t v;
  core.nextPosition = PopValue(&v) ? static_cast<uint32_t>(v) : r;
}
