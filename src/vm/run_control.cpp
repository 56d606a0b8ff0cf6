/*
 * Bounds a run of the current core by instruction and time budgets. BeginVmRun comes first and
 * loads the budgets; steps are then drawn slice by slice through RefillVmBudget. HaltVmCore and
 * CloseVmCore set halt and zero sliceLeft, so the next step check reaches RefillVmBudget, which
 * refuses while halt is set.
 */
#include "vm/run_control.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"

namespace {

// Unsigned subtraction survives a tick wrap: a start of 0xFFFFFF00 and a now of 0x100 give 0x200
// ms.
uint32_t ElapsedMilliseconds(VmState& vm) { return vm.clock.now() - vm.run.startTick; }

}  // namespace

VmClock SystemVmClock() {
  return VmClock{[] { return GetTickCount(); }, [](uint32_t ms) { Sleep(ms); }};
}

void BeginVmRun(VmState& vm) {
  vm.run = VmRunState{};
  vm.run.startTick = vm.clock.now();
  vm.run.instructionsLeft = vm.limits.maxInstructions;
}

void HaltVmCore(VmState& vm, VmHalt why) {
  vm.currentCore->running = 0;
  vm.currentCore->verdict = 0;
  vm.run.halt = why;
  vm.run.sliceLeft = 0;
}

bool RefillVmBudget(VmState& vm) {
  VmRunState& run = vm.run;
  if (run.halt != VmHalt::kNone) return false;
  if (run.instructionsLeft == 0 || ElapsedMilliseconds(vm) >= vm.limits.maxMilliseconds) {
    HaltVmCore(vm, VmHalt::kBudgetSpent);
    return false;
  }
  // With 10 instructions left: slice 10, instructionsLeft 0, sliceLeft 9, and the next refill
  // halts the core.
  uint32_t slice = static_cast<uint32_t>(std::min<uint64_t>(kVmSliceSteps, run.instructionsLeft));
  run.instructionsLeft -= slice;
  run.sliceLeft = slice - 1;  // this step is the first of the slice
  return true;
}

void SleepWithinVmBudget(VmState& vm, int64_t ms) {
  if (ms <= 0) return;
  uint32_t elapsed = ElapsedMilliseconds(vm);
  uint32_t max = vm.limits.maxMilliseconds;
  // Clamped at zero, so a budget already overrun does not underflow.
  uint32_t left = elapsed < max ? max - elapsed : 0;
  if (static_cast<uint64_t>(ms) < left) {
    vm.clock.sleep(static_cast<uint32_t>(ms));
    return;
  }
  vm.clock.sleep(left);
  HaltVmCore(vm, VmHalt::kBudgetSpent);
}

void ReportVmCoreClosed(VmState& vm) {
  double seconds = static_cast<uint32_t>(vm.clock.now() - vm.run.startTick) / 1000.0;
  if (vm.console) {
    std::fprintf(vm.console, "\n\ncore_1_closed: total %.2f(s)", seconds);
    std::fflush(vm.console);
  }
}

void CloseVmCore(VmState& vm) {
  ReportVmCoreClosed(vm);
  vm.currentCore->running = 0;
  vm.run.halt = VmHalt::kClosed;
  vm.run.sliceLeft = 0;
}
