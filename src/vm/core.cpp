#include "vm/core.h"

#include "vm/program_file.h"

VmCore g_vmCores[kVmCoreCount];
VmCore* g_vmCurrentCore = &g_vmCores[0];

void ResetVmCores() {
  for (VmCore& core : g_vmCores) {
    core.nextPosition = g_vmHeader.entry;
    core.stack.Clear();
    for (int i = 0; i < kVmIntRegisters; ++i) {
      core.intRegs[i] = 0;
      core.guards[i].active = 0;
    }
  }
}
