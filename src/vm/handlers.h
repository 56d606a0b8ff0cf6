// The handlers of the instruction set, by group. Internal to the VM: only
// the opcode table (opcode_table.h) names them.
//
// A handler reads vm.currentInstruction, works on vm.currentCore through
// the access operations (operand_access.h) and may move the core's next
// position, which already points behind the instruction when it runs.
#pragma once

struct VmState;

using VmHandler = void (*)(VmState& vm);

// The handler of every opcode that does nothing (interpreter.cpp).
void OpNothing(VmState& vm);

// handlers_data.cpp: moves, bit operations, arithmetic, blocks, bases, guards.
void OpMove(VmState& vm);
void OpMove1(VmState& vm);
void OpMove2(VmState& vm);
void OpMove4(VmState& vm);
void OpExchange(VmState& vm);
void OpAnd(VmState& vm);
void OpOr(VmState& vm);
void OpXor(VmState& vm);
void OpNot(VmState& vm);
void OpIncrement(VmState& vm);
void OpDecrement(VmState& vm);
void OpAdd(VmState& vm);
void OpSubtract(VmState& vm);
void OpMultiply(VmState& vm);
void OpDivide(VmState& vm);
void OpRotate(VmState& vm);
void OpShift(VmState& vm);
void OpAllocate(VmState& vm);
void OpRelease(VmState& vm);
void OpAbs(VmState& vm);
void OpFabs(VmState& vm);
void OpReadBase(VmState& vm);
void OpWriteBase(VmState& vm);
void OpGuard(VmState& vm);
void OpUnguard(VmState& vm);

// handlers_control.cpp: closing, sleeping, the stack, jumps and calls, verdicts.
void OpCloseIfZero(VmState& vm);
void OpSleep(VmState& vm);
void OpPush(VmState& vm);
void OpPushAll(VmState& vm);
void OpPop(VmState& vm);
void OpPopAll(VmState& vm);
void OpJump(VmState& vm);
void OpCall(VmState& vm);
void OpReturn(VmState& vm);
void OpJumpIf(VmState& vm);
void OpCallIf(VmState& vm);
void OpVerdictYes(VmState& vm);
void OpStop(VmState& vm);
void OpVerdictNo(VmState& vm);
void OpClearSmall(VmState& vm);
void OpLoop(VmState& vm);
void OpRepeatCall(VmState& vm);

// expressions.cpp
void OpListInt(VmState& vm);
void OpListFloat(VmState& vm);
void OpCondition(VmState& vm);

// graph_query.cpp
void VmGraphQuery(VmState& vm);
