// What bounds a run of the current core and how far it has got: the
// budgets, the clock they are measured by, and the run's counters.
#pragma once

#include <cstdint>
#include <functional>

struct VmRunLimits {
  uint64_t maxInstructions;
  uint32_t maxMilliseconds;
};

constexpr VmRunLimits kVmDefaultRunLimits{100'000'000, 3000};

// Where a run reads the time and how it sleeps. The VM state starts with
// the system's (SystemVmClock); a test puts in a clock it advances itself.
struct VmClock {
  std::function<uint32_t()> now;            // milliseconds, wrapping like GetTickCount
  std::function<void(uint32_t ms)> sleep;
};

// GetTickCount and Sleep.
VmClock SystemVmClock();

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

// Steps between two looks at the clock. An instruction that does more work
// than a step (ChargeVmWork) brings the next look forward.
constexpr uint32_t kVmSliceSteps = 4096;

// Set by BeginVmRun; counted down by the run loop and the handlers.
struct VmRunState {
  uint32_t startTick = 0;         // clock at the run's start
  // Instructions left beyond the current slice; the slice's own steps are
  // in sliceLeft, so the two together are what the budget still allows.
  uint64_t instructionsLeft = 0;
  uint32_t sliceLeft = 0;         // steps before the next budget check
  VmHalt halt = VmHalt::kNone;    // set: every loop of the run stops at once
  int repeatDepth = 0;
};
