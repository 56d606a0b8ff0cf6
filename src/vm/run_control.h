// How a run of the current core is bounded and how it ends.
//
// A script may loop, recurse or sleep for ever, so every run has an
// instruction budget and a time budget (sleeps included). A run ends when
// the core's running byte is cleared (instruction 6B), when the core is
// closed (12, 1C on an empty stack, DD), when a budget is spent, or when the
// core reaches a position where no instruction starts. Closing never ends a
// thread: it stops the run and the caller reads the verdict.
//
// The clock is read once a slice of kVmSliceSteps steps. Instructions whose
// work grows with their operands (long lists and trees, the graph query,
// large allocations) charge that work to the slice, so the clock is read
// again soon after them: a run ends within its time budget plus the work of
// one instruction.
#pragma once

#include <cstdint>

#include "vm/vm_state.h"

// Starts the clock and the budgets of a run of the current core.
void BeginVmRun(VmState& vm);

// Takes one step from the budget; false (and the core stopped with verdict
// 0) when the budget is spent.
bool RefillVmBudget(VmState& vm);
[[gnu::always_inline]] inline bool VmStepAllowed(VmState& vm) {
  if (vm.run.sliceLeft != 0) {
    --vm.run.sliceLeft;
    return true;
  }
  return RefillVmBudget(vm);
}

// Work an instruction did beyond its own step, in units of about one
// simple instruction. It shortens the slice, so the clock is read sooner;
// the instruction budget is not charged (the steps taken from the slice
// go back to it).
inline void ChargeVmWork(VmState& vm, uint64_t units) {
  VmRunState& run = vm.run;
  uint32_t take = units < run.sliceLeft ? static_cast<uint32_t>(units) : run.sliceLeft;
  run.sliceLeft -= take;
  run.instructionsLeft += take;
}

// While the current core runs and the budget lasts: StepVmCore.
void RunVmCore(VmState& vm);

// Sleeps ms milliseconds, or until the time budget ends (which then stops
// the core).
void SleepWithinVmBudget(VmState& vm, int64_t ms);

// "\n\ncore_1_closed: total %.2f(s)" with the seconds since the run's start,
// written to the VM's console when one is set.
void ReportVmCoreClosed(VmState& vm);

// Closes the current core: the report, then the run stops. The verdict is
// left as the script set it.
void CloseVmCore(VmState& vm);

// Stops the current core with verdict 0 for the given reason.
void HaltVmCore(VmState& vm, VmHalt why);
