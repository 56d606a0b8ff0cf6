// libFuzzer target: any bytes as a script file, loaded and run on a small
// case grid. Built only by clang (tests/vm/CMakeLists.txt); crashes it finds
// are kept as cases in hostile_test.cpp.
#include <cstdint>
#include <cstring>
#include <memory>

#include "storage/case_grid.h"
#include "vm/core.h"
#include "vm/program_file.h"
#include "vm/run_control.h"

namespace {

bool Prepare() {
  SetVmRunLimits({20'000, 50});
  for (int i = 0; i < 4; ++i) {
    auto rec = std::make_unique<CaseRecord>();
    std::memset(rec.get(), 0, sizeof(CaseRecord));
    rec->importance = static_cast<int16_t>(i);
    rec->status = static_cast<uint8_t>(i);
    rec->linkCount = 2;
    rec->links.targets[0] = NodeRef{0, 0, 0, (i + 1) % 4};
    rec->links.targets[1] = NodeRef{0, 0, 0, (i + 3) % 4};
    rec->links.attributes[0].closeness = 1;
    g_caseGrid.Put(0, 0, i, std::move(rec), nullptr);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Prepare();
  (void)ready;
  if (!InstallVmProgram(data, size)) return 0;
  g_vmCurrentCore = &g_vmCores[0];
  g_vmCores[0].running = 1;
  g_vmCores[0].verdict = 0;
  std::memset(g_vmCores[0].args[0], 0, 16);
  BeginVmRun();
  RunVmCore();
  return 0;
}
