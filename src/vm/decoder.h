// The instruction decoder: turns the loaded code segment into the
// instruction table, front to back, once per load.
#pragma once

#include <cstdint>

#include "vm/instruction.h"

struct VmState;

// Rebuilds the VM's instruction table from its code segment. Decoding is strictly linear from position 0; it stops at the first
// instruction that cannot be decoded, which is stored (with what it had read)
// but marked as no instruction start. Returns 1.
int DecodeVmProgram(VmState& vm);

// Decodes the instruction at *next into *out (its lists and trees go into
// the instruction table's pools). 1 and *next advanced by the length on success;
// 0 with *next unchanged when the bytes do not form an instruction (a read
// past the code, or an operand kind above 7) or *next is past the code.
int DecodeVmInstruction(VmState& vm, uint32_t* next, VmInstruction* out);
