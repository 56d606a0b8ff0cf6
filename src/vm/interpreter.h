// The interpreter: the step that looks an instruction up by position and
// calls its opcode's handler (opcode_table.h).
#pragma once

struct VmState;

// One fetch and dispatch on the current core. A position past the code, or
// one where no instruction starts, stops the core (HaltVmCore, kFault).
void StepVmCore(VmState& vm);
