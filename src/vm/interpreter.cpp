#include "vm/interpreter.h"

#include "vm/core.h"
#include "vm/handlers.h"
#include "vm/operand_access.h"
#include "vm/program_file.h"
#include "vm/run_control.h"

VmHandler g_vmHandlers[kVmOpcodeSlots];
const VmInstruction* g_vmCurrentInstruction = nullptr;

namespace {

void OpNothing() {}

struct HandlerSlot {
  uint16_t opcode;
  VmHandler handler;
};

// The acting opcodes; parallel to VmOpcode. Opcodes with a format that are
// not here (25-27, 28, 2B-32, 34-37, 3D-3F, 47-49, 5B, 5F, 60, 61, 64, 69,
// 6A, 83) decode and do nothing. 2B is one of them: it is encoded as a
// condition tree but would evaluate an operand list, which it does not have.
constexpr HandlerSlot kHandlers[] = {
    {OP_MOVE, OpMove},
    {OP_MOVE1, OpMove1},
    {OP_MOVE2, OpMove2},
    {OP_MOVE4, OpMove4},
    {OP_EXCHANGE, OpExchange},
    {OP_AND, OpAnd},
    {OP_OR, OpOr},
    {OP_XOR, OpXor},
    {OP_NOT, OpNot},
    {OP_INCREMENT, OpIncrement},
    {OP_DECREMENT, OpDecrement},
    {OP_ADD, OpAdd},
    {OP_SUBTRACT, OpSubtract},
    {OP_MULTIPLY, OpMultiply},
    {OP_DIVIDE, OpDivide},
    {OP_ROTATE, OpRotate},
    {OP_SHIFT, OpShift},
    {OP_CLOSE_IF_ZERO, OpCloseIfZero},
    {OP_SLEEP, OpSleep},
    {OP_PUSH, OpPush},
    {OP_PUSH_ALL, OpPushAll},
    {OP_POP, OpPop},
    {OP_POP_ALL, OpPopAll},
    {OP_JUMP, OpJump},
    {OP_CALL, OpCall},
    {OP_RETURN, OpReturn},
    {OP_JUMP_IF, OpJumpIf},
    {OP_CALL_IF, OpCallIf},
    {OP_LIST_INT, OpListInt},
    {OP_LIST_FLOAT, OpListFloat},
    {OP_ALLOCATE, OpAllocate},
    {OP_RELEASE, OpRelease},
    {OP_ABS, OpAbs},
    {OP_FABS, OpFabs},
    {OP_READ_BASE, OpReadBase},
    {OP_WRITE_BASE, OpWriteBase},
    {OP_CONDITION, OpCondition},
    {OP_GUARD, OpGuard},
    {OP_UNGUARD, OpUnguard},
    {OP_VERDICT_YES, OpVerdictYes},
    {OP_GRAPH_QUERY, VmGraphQuery},
    {OP_STOP, OpStop},
    {OP_VERDICT_NO, OpVerdictNo},
    {OP_CLEAR_SMALL, OpClearSmall},
    {OP_LOOP, OpLoop},
    {OP_REPEAT_CALL, OpRepeatCall},
};

// Kept beside the run loop so that the step is inlined into it.
inline void StepInline() {
  VmCore* core = g_vmCurrentCore;
  uint32_t pos = core->nextPosition;
  core->currentPosition = pos;
  // Once a program is loaded the table has one entry per code position.
  const std::vector<VmInstruction>& table = g_vmInstructions.entries;
  if (table.empty() || pos > g_vmMemory.codeLimit || table[pos].length == 0) {
    HaltVmCore(VmHalt::kFault);
    return;
  }
  const VmInstruction* ins = &table[pos];
  g_vmCurrentInstruction = ins;
  core->nextPosition = pos + ins->length;
  g_vmHandlers[ins->opcode]();
}

}  // namespace

void InstallVmHandlers() {
  for (VmHandler& slot : g_vmHandlers) slot = OpNothing;
  for (const HandlerSlot& h : kHandlers) g_vmHandlers[h.opcode] = h.handler;
}

void StepVmCore() { StepInline(); }

void RunVmCore() {
  VmCore* core = g_vmCurrentCore;
  while (core->running && VmStepAllowed()) StepInline();
}
