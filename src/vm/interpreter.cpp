#include "vm/interpreter.h"

#include "vm/opcode_table.h"
#include "vm/run_control.h"
#include "vm/vm_state.h"

void OpNothing(VmState&) {}

namespace {

// Kept beside the run loop so that the step is inlined into it, in every
// build.
[[gnu::always_inline]] inline void StepInline(VmState& vm, VmCore* core) {
  uint32_t pos = core->nextPosition;
  core->currentPosition = pos;
  // The table has one entry per code byte (none before a load).
  const std::vector<VmInstruction>& table = vm.instructions.entries;
  if (pos >= vm.memory.code.size() || table[pos].length == 0) {
    HaltVmCore(vm, VmHalt::kFault);
    return;
  }
  const VmInstruction* ins = &table[pos];
  vm.currentInstruction = ins;
  core->nextPosition = pos + ins->length;
  kVmHandlerOf[ins->opcode](vm);
}

}  // namespace

void StepVmCore(VmState& vm) { StepInline(vm, vm.currentCore); }

void RunVmCore(VmState& vm) {
  VmCore* core = vm.currentCore;
  while (core->running && VmStepAllowed(vm)) StepInline(vm, core);
}
