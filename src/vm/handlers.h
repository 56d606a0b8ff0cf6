// The handlers of the instruction set, by group. Internal to the VM: only
// the handler table (interpreter.cpp) names them.
#pragma once

#include <cstdint>

#include "vm/instruction.h"

// handlers_data.cpp: moves, bit operations, arithmetic, blocks, bases, guards.
void OpMove();
void OpMove1();
void OpMove2();
void OpMove4();
void OpExchange();
void OpAnd();
void OpOr();
void OpXor();
void OpNot();
void OpIncrement();
void OpDecrement();
void OpAdd();
void OpSubtract();
void OpMultiply();
void OpDivide();
void OpRotate();
void OpShift();
void OpAllocate();
void OpRelease();
void OpAbs();
void OpFabs();
void OpReadBase();
void OpWriteBase();
void OpGuard();
void OpUnguard();

// handlers_control.cpp: closing, sleeping, the stack, jumps and calls, verdicts.
void OpCloseIfZero();
void OpSleep();
void OpPush();
void OpPushAll();
void OpPop();
void OpPopAll();
void OpJump();
void OpCall();
void OpReturn();
void OpJumpIf();
void OpCallIf();
void OpVerdictYes();
void OpStop();
void OpVerdictNo();
void OpClearSmall();
void OpLoop();
void OpRepeatCall();

// expressions.cpp
void OpListInt();
void OpListFloat();
void OpCondition();

// graph_query.cpp
void VmGraphQuery();

// The jump target of operand w (1 or 2) of an instruction: kind 0 the
// operand's value itself, otherwise the operand read as an integer; the low
// 32 bits.
uint32_t JumpTarget(const VmInstruction& in, int w);
