// The interpreter: one handler per opcode and the step that dispatches to it.
//
// A handler takes no arguments: it reads g_vmCurrentInstruction, works on
// g_vmCurrentCore through the access operations (operand_access.h) and may
// move the core's next position, which already points behind the
// instruction when it runs.
#pragma once

#include "vm/opcodes.h"

using VmHandler = void (*)();

extern VmHandler g_vmHandlers[kVmOpcodeSlots];

// Every slot the no-operation handler, then the handlers of the instruction
// set. Done by every load.
void InstallVmHandlers();

// One fetch and dispatch on the current core. A position past the code, or
// one where no instruction starts, stops the core (HaltVmCore, kFault).
void StepVmCore();
