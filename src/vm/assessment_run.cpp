#include "vm/assessment_run.h"

#include <cstring>
#include <mutex>

#include "platform/coding.h"
#include "platform/dirs.h"
#include "vm/core.h"
#include "vm/program_file.h"
#include "vm/run_control.h"

const char kAssessmentScriptName[] = "assess.jx";

namespace {

// The VM's state is process-wide: one run at a time, whichever thread asks.
std::mutex g_vmRunLock;

}  // namespace

std::string AssessmentScriptPath() {
  return ProgramDir() + "\\assets\\Orbel\\" + kAssessmentScriptName;
}

int CheckScriptExtension() {
  size_t n = std::strlen(kAssessmentScriptName);
  if (n < 3) return 0;
  const char* ext = kAssessmentScriptName + n - 3;
  return ext[0] == '.' && (ext[1] == 'j' || ext[1] == 'J') && (ext[2] == 'x' || ext[2] == 'X') ? 1 : 0;
}

int RunAssessmentScript(const NodeRef& r) {
  std::lock_guard<std::mutex> hold(g_vmRunLock);
  g_vmCurrentCore = &g_vmCores[0];
  VmCore& core = *g_vmCurrentCore;
  core.running = 1;
  core.verdict = 0;

  std::string path = AssessmentScriptPath();
  if (CheckScriptExtension() != 1) return 0;
  if (LoadVmProgram(path) != 1) return 0;

  uint8_t* slot = core.args[0];
  coding::PutI32(slot, r.kind);
  coding::PutI32(slot + 4, r.frame);
  coding::PutI32(slot + 8, r.board);
  coding::PutI32(slot + 12, r.slot);

  BeginVmRun();
  RunVmCore();
  return 0;
}

int RunVmCoreThread(void*) {
  std::lock_guard<std::mutex> hold(g_vmRunLock);
  if (g_vmCurrentCore->nextPosition == 0xFFFFFFFFu) return 0;
  BeginVmRun();
  RunVmCore();
  return 0;
}
