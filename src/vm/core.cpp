/*
 * Resets each core to the program's entry, with an empty stack and zeroed, unguarded integer
 * registers.
 */
#include "vm/core.h"

#include "vm/vm_state.h"

void ResetVmCores(VmState& vm) {
  for (VmCore& core : vm.cores) {
    core.nextPosition = vm.header.entry;
    core.stack.Clear();
    for (int i = 0; i < kVmIntRegisters; ++i) {
      core.intRegs[i] = 0;
      core.guards[i].active = 0;
    }
  }
}
