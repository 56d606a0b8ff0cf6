// The whole mutable state of the script VM, in one place.
//
// Every operation of the VM takes the state it works on; the program has one
// (g_vm), and tests make their own. Who writes what:
// - header, memory, instructions: replaced by a load (InstallVmProgram);
//   while a script runs only the data bytes and the two bases change
//   (instructions, 29 and 2A).
// - cores: reset by a load; the run loop and the handlers change the
//   current core's positions, registers, stack, running and verdict; the
//   caller of a run sets core 0's argument slots.
// - currentCore: set by the caller of a run (always core 0).
// - currentInstruction: set by StepVmCore before each handler.
// - blocks: allocation and release instructions; emptied by a load.
// - results: condition trees (33); graphNodes and graphWalk: graph queries.
// - limits, clock, console: set by whoever owns the state (tests, the
//   assessment run's caller); read by the run.
// - run: BeginVmRun, then the run loop and the handlers.
// A run works on its state alone and from one thread; runLock keeps runs of
// one state from overlapping.
#pragma once

#include <cstdio>
#include <mutex>

#include "vm/core.h"
#include "vm/data_memory.h"
#include "vm/expressions.h"
#include "vm/graph_query.h"
#include "vm/instruction.h"
#include "vm/program_file.h"
#include "vm/run_state.h"

struct VmState {
  VmState() = default;
  VmState(const VmState&) = delete;
  VmState& operator=(const VmState&) = delete;

  // ---- The loaded program ----
  VmFileHeader header{};  // the header last loaded; its entry places every core
  VmMemory memory;        // code and data segments, limits, read and write base
  VmInstructionTable instructions;

  // ---- Cores ----
  VmCore cores[kVmCoreCount];
  VmCore* currentCore = &cores[0];                   // the core the run loop executes
  const VmInstruction* currentInstruction = nullptr;  // the instruction being executed

  // ---- What scripts allocate and fill ----
  VmBlockTable blocks;
  VmResults results;
  GraphNodeTable graphNodes;
  GraphWalk graphWalk;

  // ---- Run control ----
  VmRunLimits limits = kVmDefaultRunLimits;
  VmClock clock = SystemVmClock();
  VmRunState run;
  FILE* console = nullptr;  // where the closing report goes; nothing sets it in the program
  std::mutex runLock;
};

// The program's VM.
extern VmState g_vm;
