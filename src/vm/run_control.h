// How a run of the current core is bounded and how it ends.
//
// A script may loop, recurse or sleep for ever, so every run has an
// instruction budget and a time budget (sleeps included). A run ends when
// the core's running byte is cleared (instruction 6B), when the core is
// closed (12, 1C on an empty stack, DD), when a budget is spent, or when the
// core reaches a position where no instruction starts. Closing never ends a
// thread: it stops the run and the caller reads the verdict.
#pragma once

#include <cstdint>
#include <cstdio>

struct VmRunLimits {
  uint64_t maxInstructions;
  uint32_t maxMilliseconds;
};

constexpr VmRunLimits kVmDefaultRunLimits{100'000'000, 3000};

void SetVmRunLimits(const VmRunLimits& limits);
VmRunLimits GetVmRunLimits();

// Why the last run stopped before its running byte was cleared.
enum class VmHalt : uint8_t {
  kNone = 0,
  kClosed,       // the script closed its core
  kBudgetSpent,  // instruction or time budget spent: verdict 0
  kFault,        // no instruction at the position, or repeat calls nested too deep: verdict 0
};

// Repeat calls (DF) run their subroutine in a nested loop; nesting deeper
// than this is a fault rather than an unbounded native recursion.
constexpr int kVmMaxRepeatDepth = 32;

struct VmRunState {
  uint32_t startTick = 0;         // tick count at the run's start
  uint64_t instructionsLeft = 0;  // beyond the current slice
  uint32_t sliceLeft = 0;         // steps before the next budget check
  VmHalt halt = VmHalt::kNone;    // set: every loop of the run stops at once
  int repeatDepth = 0;
};

extern VmRunState g_vmRun;

// Where the closing report goes; nothing sets it, so the report is not seen.
extern FILE* g_vmConsole;

// Starts the clock and the budgets of a run of the current core.
void BeginVmRun();

// Takes one step from the budget; false (and the core stopped with verdict
// 0) when the budget is spent.
bool RefillVmBudget();
inline bool VmStepAllowed() {
  if (g_vmRun.sliceLeft != 0) {
    --g_vmRun.sliceLeft;
    return true;
  }
  return RefillVmBudget();
}

// While the current core runs and the budget lasts: StepVmCore.
void RunVmCore();

// Sleeps ms milliseconds, or until the time budget ends (which then stops
// the core).
void SleepWithinVmBudget(int64_t ms);

// "\n\ncore_1_closed: total %.2f(s)" with the seconds since the run's start,
// written to g_vmConsole when one is set.
void ReportVmCoreClosed();

// Closes the current core: the report, then the run stops. The verdict is
// left as the script set it.
void CloseVmCore();

// Stops the current core with verdict 0 for the given reason.
void HaltVmCore(VmHalt why);
