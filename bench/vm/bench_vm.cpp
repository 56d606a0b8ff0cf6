// Script VM throughput: a counting loop (increment, compare, conditional
// jump) in VM instructions per second, the same loop in Lua 5.4 where it is
// installed, and a graph query over a 1000-case grid.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/coding.h"
#include "storage/case_grid.h"
#include "vm/opcodes.h"
#include "vm/program_file.h"
#include "vm/run_control.h"
#include "vm/vm_state.h"

#if TESSALY_BENCH_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

constexpr int64_t kLoopCount = 10'000'000;

// Packs the opcode above a three-bit mode and appends the 16-bit word low byte first: op 5 with
// mode 2 gives 0x2A, written as 0x2A then 0x00; a mode above 7 would spill into the opcode's bits.
void Word(std::vector<uint8_t>& c, uint16_t op, uint8_t mode = 0) {
  uint16_t w = static_cast<uint16_t>((op << 3) | mode);
  c.push_back(w & 0xFF);
  c.push_back(w >> 8);
}
// Eight bytes, low byte first; a negative value goes in as its two's-complement bit pattern
// through the unsigned cast.
void Quad(std::vector<uint8_t>& c, int64_t v) {
  for (int i = 0; i < 8; ++i) c.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
}

// A 32-byte header carries the code size at offset 8 and the data size at offset 12; the code
// follows at 32, and the data area after it stays zero.
std::vector<uint8_t> Image(const std::vector<uint8_t>& code, size_t dataSize) {
  std::vector<uint8_t> image(32 + code.size() + dataSize, 0);
  std::memcpy(image.data(), "DDP", 4);
  coding::PutU32(&image[8], static_cast<uint32_t>(code.size()));
  coding::PutU32(&image[12], static_cast<uint32_t>(dataSize));
  std::copy(code.begin(), code.end(), image.begin() + 32);
  return image;
}

// Marks core 0 current and running with a zero verdict before BeginVmRun, then runs it from
// whatever position it already holds.
void RunCore0(VmState& vm) {
  vm.currentCore = &vm.cores[0];
  vm.cores[0].running = 1;
  vm.cores[0].verdict = 0;
  BeginVmRun(vm);
  RunVmCore(vm);
}

//   top: inc r3
//        jl  r3, N, top
//        stop
std::vector<uint8_t> CountingLoop() {
  std::vector<uint8_t> c;
  Word(c, kVmOpIncrement);
  c.push_back(0x60 | kVmKindRegister);
  c.push_back(3);
  Word(c, kVmOpJumpIf, kVmCmpLess);
  c.push_back(0x60 | kVmKindRegister);
  c.push_back(0x60 | kVmKindImmediate);
  c.push_back(3);
  Quad(c, kLoopCount);
  c.push_back(kVmKindImmediate);
  Quad(c, 0);
  Word(c, kVmOpStop);
  return c;
}

void BM_VmCountingLoop(benchmark::State& state) {
  VmState& vm = g_vm;
  // Both limits set to the largest values their types hold.
  vm.limits = {~uint64_t{0}, ~uint32_t{0}};
  std::vector<uint8_t> image = Image(CountingLoop(), 0);
  uint64_t instructions = 0;
  for (auto _ : state) {
    // Installed inside the timed loop, so each measured iteration includes the install as well as
    // the run.
    InstallVmProgram(vm, image.data(), image.size());
    RunCore0(vm);
    if (vm.cores[0].intRegs[3] != kLoopCount) state.SkipWithError("loop did not finish");
    // Two instructions per round plus the final stop: 10,000,000 rounds count 20,000,001
    // instructions, which kIsRate divides by the elapsed time.
    instructions += 2 * kLoopCount + 1;
  }
  state.SetItemsProcessed(state.iterations() * kLoopCount);  // loop rounds
  state.counters["vm_instructions_per_s"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VmCountingLoop)->Unit(benchmark::kMillisecond);

#if TESSALY_BENCH_LUA
void BM_LuaCountingLoop(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  // The literal bound matches kLoopCount, so the items figure below compares like with like.
  const char* script = "local i = 0 while i < 10000000 do i = i + 1 end return i";
  for (auto _ : state) {
    if (luaL_dostring(L, script) != LUA_OK) state.SkipWithError("lua failed");
    // luaL_dostring leaves the returned value, or an error message, on the stack; popping it keeps
    // the stack from growing across iterations.
    lua_pop(L, 1);
  }
  lua_close(L);
  state.SetItemsProcessed(state.iterations() * kLoopCount);  // loop rounds
}
BENCHMARK(BM_LuaCountingLoop)->Unit(benchmark::kMillisecond);
#endif

// 1000 cases on ten boards; case i links to i+1 (close) and i+7 (loose),
// and every tenth links back to its predecessor.
void BuildGrid() {
  ClearCaseGrid();
  // Index i maps to board i / 100, slot i % 100: case 357 is board 3, slot 57.
  auto at = [](int i) { return NodeRef{0, 0, i / 100, i % 100}; };
  for (int i = 0; i < 1000; ++i) {
    auto rec = std::make_unique<CaseRecord>();
    // Zeroed first so linkCount starts at 0 before the links are appended.
    std::memset(rec.get(), 0, sizeof(CaseRecord));
    rec->importance = static_cast<int16_t>(i % 5);
    rec->status = static_cast<uint8_t>(i % 4);
    auto link = [&](int j, uint16_t close) {
      // Targets outside 0..999 are skipped, so case 999 gets no links and case 0 gets no link
      // back.
      if (j < 0 || j >= 1000) return;
      rec->links.targets[rec->linkCount] = at(j);
      rec->links.attributes[rec->linkCount++].closeness = close;
    };
    link(i + 1, 1);
    link(i + 7, 0);
    if (i % 10 == 0) link(i - 1, 1);
    g_caseGrid.Put(0, i / 100, i % 100, std::move(rec), nullptr);
  }
}

void BM_VmGraphQuery1000(benchmark::State& state) {
  VmState& vm = g_vm;
  vm.limits = {~uint64_t{0}, ~uint32_t{0}};
  BuildGrid();
  std::vector<uint8_t> c;
  Word(c, kVmOpGraphQuery);
  c.push_back(0x60 | kVmKindRegister);
  c.push_back(0x60 | kVmKindImmediate);
  c.push_back(58);
  Quad(c, 0);
  c.push_back(kVmKindRegister);
  Quad(c, 4);
  Word(c, kVmOpStop);
  std::vector<uint8_t> image = Image(c, 128 * 1000);
  InstallVmProgram(vm, image.data(), image.size());
  // The program is installed once, so each iteration rewinds core 0 to position 0 and clears the
  // first 16 bytes of args[0] itself.
  for (auto _ : state) {
    vm.cores[0].nextPosition = 0;
    std::memset(vm.cores[0].args[0], 0, 16);
    RunCore0(vm);
    if (vm.cores[0].intRegs[4] != 1000) state.SkipWithError("query did not collect 1000 cases");
  }
  state.SetItemsProcessed(state.iterations() * 1000);  // cases collected
  // The grid is emptied so no later benchmark sees these 1000 cases.
  ClearCaseGrid();
}
BENCHMARK(BM_VmGraphQuery1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
