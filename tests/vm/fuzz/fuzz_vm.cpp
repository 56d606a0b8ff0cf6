// libFuzzer target: any bytes as a script file, loaded and run on a small
// case grid. Built only by clang (tests/vm/CMakeLists.txt); crashes it finds
// are kept as cases in hostile_test.cpp.
#include <cstdint>
#include <cstring>
#include <memory>

#include "storage/case_grid.h"
#include "vm/program_file.h"
#include "vm/run_control.h"
#include "vm/vm_state.h"

namespace {

bool Prepare() {
  g_vm.limits = {20'000, 50};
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
  VmState& vm = g_vm;
  if (!InstallVmProgram(vm, data, size)) return 0;
  vm.currentCore = &vm.cores[0];
  vm.cores[0].running = 1;
  vm.cores[0].verdict = 0;
  std::memset(vm.cores[0].args[0], 0, 16);
  BeginVmRun(vm);
  RunVmCore(vm);
  return 0;
}
