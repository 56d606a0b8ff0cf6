/*
 * Loads the assessment script into g_vm and runs core 0 on the calling thread, holding vm.runLock
 * for the whole run so that only one run touches g_vm at a time.
 */
#include "vm/assessment_run.h"

#include <mutex>
#include <string_view>

#include "platform/coding.h"
#include "platform/dirs.h"
#include "vm/program_file.h"
#include "vm/run_control.h"
#include "vm/vm_state.h"

namespace {

// The script's name ends in ".jx", letters in either case: the loader is
// only ever handed a script file.
constexpr bool HasScriptExtension(std::string_view name) {
  // Names shorter than three characters are rejected before substr.
  if (name.size() < 3) return false;
  std::string_view ext = name.substr(name.size() - 3);
  return ext[0] == '.' && (ext[1] == 'j' || ext[1] == 'J') && (ext[2] == 'x' || ext[2] == 'X');
}
static_assert(HasScriptExtension(kAssessmentScriptName));

}  // namespace

std::string AssessmentScriptPath() {
  return g_programDir + "\\assets\\Orbel\\" + kAssessmentScriptName;
}

int RunAssessmentScript(const NodeRef& r) {
  VmState& vm = g_vm;
  std::lock_guard<std::mutex> hold(vm.runLock);
  vm.currentCore = &vm.cores[0];
  VmCore& core = *vm.currentCore;
  core.running = 1;
  core.verdict = 0;

  std::string path = AssessmentScriptPath();
  // On a failed load, running stays 1 and verdict stays 0.
  if (LoadVmProgram(vm, path) != 1) return 0;

  // Slot 0 layout: kind at byte 0, frame at 4, board at 8, slot at 12.
  uint8_t* slot = core.args[0];
  coding::PutI32(slot, r.kind);
  coding::PutI32(slot + 4, r.frame);
  coding::PutI32(slot + 8, r.board);
  coding::PutI32(slot + 12, r.slot);

  BeginVmRun(vm);
  RunVmCore(vm);
  return 0;
}

int RunVmCoreThread(void*) {
  VmState& vm = g_vm;
  std::lock_guard<std::mutex> hold(vm.runLock);
  if (vm.currentCore->nextPosition == 0xFFFFFFFFu) return 0;
  BeginVmRun(vm);
  RunVmCore(vm);
  return 0;
}
