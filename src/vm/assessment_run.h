// The assessment script run: the one script the program runs.
//
// RunAssessmentScript loads "assess.jx" from the assets folder into the
// program's VM (g_vm), hands it the case in argument slot 0 (register 58)
// and runs core 0 on the calling thread until the script stops, closes its
// core, spends its budget or faults. The caller then reads
// g_vm.currentCore->verdict: 1 means yes (open the assessment window),
// anything else no.
#pragma once

#include <string>

#include "storage/node_ref.h"

inline constexpr char kAssessmentScriptName[] = "assess.jx";

// "%s\assets\Orbel\%s" with the program folder and the script's name.
std::string AssessmentScriptPath();

// Always returns 0; the answer is the verdict. A missing or damaged script
// prints "vm: Unable to open file '<path>'" and leaves the verdict 0.
int RunAssessmentScript(const NodeRef& r);

// A thread body that runs the current core of g_vm with the context of the
// last RunAssessmentScript; nothing starts it. Returns 0.
int RunVmCoreThread(void* unused);
