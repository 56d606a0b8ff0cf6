#include "vm/run_control.h"

#include <algorithm>

#include "platform/clock.h"
#include "vm/core.h"

VmRunState g_vmRun;
FILE* g_vmConsole = nullptr;

namespace {

VmRunLimits g_limits = kVmDefaultRunLimits;

// Steps between two looks at the clock.
constexpr uint32_t kSliceSteps = 4096;

uint32_t ElapsedMilliseconds() { return GetTickCount() - g_vmRun.startTick; }

}  // namespace

void SetVmRunLimits(const VmRunLimits& limits) { g_limits = limits; }
VmRunLimits GetVmRunLimits() { return g_limits; }

void BeginVmRun() {
  g_vmRun = VmRunState{};
  g_vmRun.startTick = GetTickCount();
  g_vmRun.instructionsLeft = g_limits.maxInstructions;
}

void HaltVmCore(VmHalt why) {
  g_vmCurrentCore->running = 0;
  g_vmCurrentCore->verdict = 0;
  g_vmRun.halt = why;
  g_vmRun.sliceLeft = 0;
}

bool RefillVmBudget() {
  if (g_vmRun.halt != VmHalt::kNone) return false;
  if (g_vmRun.instructionsLeft == 0 || ElapsedMilliseconds() >= g_limits.maxMilliseconds) {
    HaltVmCore(VmHalt::kBudgetSpent);
    return false;
  }
  uint32_t slice = static_cast<uint32_t>(std::min<uint64_t>(kSliceSteps, g_vmRun.instructionsLeft));
  g_vmRun.instructionsLeft -= slice;
  g_vmRun.sliceLeft = slice - 1;  // this step is the first of the slice
  return true;
}

void SleepWithinVmBudget(int64_t ms) {
  if (ms <= 0) return;
  uint32_t elapsed = ElapsedMilliseconds();
  uint32_t left = elapsed < g_limits.maxMilliseconds ? g_limits.maxMilliseconds - elapsed : 0;
  if (static_cast<uint64_t>(ms) < left) {
    Sleep(static_cast<uint32_t>(ms));
    return;
  }
  Sleep(left);
  HaltVmCore(VmHalt::kBudgetSpent);
}

void ReportVmCoreClosed() {
  double seconds = static_cast<uint32_t>(GetTickCount() - g_vmRun.startTick) / 1000.0;
  if (g_vmConsole) {
    std::fprintf(g_vmConsole, "\n\ncore_1_closed: total %.2f(s)", seconds);
    std::fflush(g_vmConsole);
  }
}

void CloseVmCore() {
  ReportVmCoreClosed();
  g_vmCurrentCore->running = 0;
  g_vmRun.halt = VmHalt::kClosed;
  g_vmRun.sliceLeft = 0;
}
