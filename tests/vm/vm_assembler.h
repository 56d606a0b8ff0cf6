// A small assembler for hand-written test scripts, and a fixture that loads
// and runs them. Every test builds its bytecode here; no binary files.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/coding.h"
#include "vm/core.h"
#include "vm/instruction.h"
#include "vm/opcodes.h"
#include "vm/program_file.h"
#include "vm/run_control.h"
#include "vm/vm_state.h"

namespace vmtest {

struct Label {
  int id = -1;
};

// An operand: descriptor kind and size, and its value (or a label whose
// position becomes the value).
struct Operand {
  uint8_t kind = kVmKindImmediate;
  uint8_t size = 3;
  int64_t value = 0;
  int label = -1;
};

inline Operand Reg(int n) { return {kVmKindRegister, 3, n}; }
inline Operand Imm(int64_t v, uint8_t size = 3) { return {kVmKindImmediate, size, v}; }
inline Operand Dbl(double d) { return {kVmKindDouble, 3, std::bit_cast<int64_t>(d)}; }
inline Operand Mem(int64_t offset, uint8_t size = 3) { return {kVmKindData, size, offset}; }
inline Operand Cell(int64_t offset, uint8_t size = 3) { return {kVmKindIndirect, size, offset}; }
inline Operand RegAt(int n, uint8_t size = 3) { return {kVmKindRegIndirect, size, n}; }
inline Operand Raw(int64_t v) { return {kVmKindRaw, 3, v}; }
// A jump target: kind 0 with the label's position as its value.
inline Operand To(Label l) { return {kVmKindData, 3, 0, l.id}; }
// A label's position as an immediate value.
inline Operand PositionOf(Label l) { return {kVmKindImmediate, 3, 0, l.id}; }

inline uint8_t Descriptor(const Operand& o) { return static_cast<uint8_t>((o.size << 5) | o.kind); }

// A list entry or a tree pair: descriptor (kind, size up to 7), tag, value.
struct Pair {
  uint8_t kind = kVmKindImmediate;
  uint8_t size = 3;
  uint8_t tag = 0;
  int64_t value = 0;
  bool hasValue = true;
};
inline Pair E(uint8_t tag, Operand o) { return {o.kind, o.size, tag, o.value, true}; }
inline Pair End(uint8_t kind = kVmKindRegister, uint8_t size = 3) { return {kind, size, 0xFF, 0, false}; }
// A pair whose value is left out (group closers of a 5/7 group, the 1-group closer).
inline Pair Bare(uint8_t tag, uint8_t kind = kVmKindImmediate, uint8_t size = 3) {
  return {kind, size, tag, 0, false};
}

class Assembler {
 public:
  uint32_t Here() const { return static_cast<uint32_t>(code_.size()); }

  Label NewLabel() {
    labels_.push_back(-1);
    return Label{static_cast<int>(labels_.size() - 1)};
  }
  void Bind(Label l) { labels_[l.id] = Here(); }

  void Byte(uint8_t b) { code_.push_back(b); }
  void Bytes(std::initializer_list<uint8_t> bytes) { code_.insert(code_.end(), bytes); }
  void Quad(int64_t v, int label = -1) {
    if (label >= 0) fixups_.push_back({Here(), label});
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
  }
  void Word(uint16_t opcode, uint8_t mode = 0) {
    uint16_t w = static_cast<uint16_t>((opcode << 3) | (mode & 7));
    Byte(w & 0xFF);
    Byte(w >> 8);
  }
  void Value(const Operand& o) {
    if (o.kind == kVmKindRegister || o.kind == kVmKindRegIndirect) Byte(static_cast<uint8_t>(o.value));
    else Quad(o.value, o.label);
  }

  void None(uint16_t op) { Word(op); }
  void One(uint16_t op, Operand a, uint8_t mode = 0) {
    Word(op, mode);
    Byte(Descriptor(a));
    Value(a);
  }
  void Two(uint16_t op, Operand a, Operand b, uint8_t mode = 0) {
    Word(op, mode);
    Byte(Descriptor(a));
    Byte(Descriptor(b));
    Value(a);
    Value(b);
  }
  void Target(uint16_t op, Operand a, Operand b, uint8_t extraKind, Operand extra, uint8_t mode = 0) {
    Two(op, a, b, mode);
    Byte(extraKind);
    Quad(extra.value, extra.label);
  }
  // 1D / 1E with an immediate target.
  void JumpIf(uint8_t mode, Operand a, Operand b, Label to) {
    Target(kVmOpJumpIf, a, b, kVmKindImmediate, To(to), mode);
  }
  // One list entry or tree pair.
  void Put(const Pair& p) {
    Byte(static_cast<uint8_t>((p.size << 5) | p.kind));
    Byte(p.tag);
    if (p.hasValue) Value(Operand{p.kind, p.size, p.value});
  }
  void Puts(std::initializer_list<Pair> pairs) {
    for (const Pair& p : pairs) Put(p);
  }
  void Pairs(uint16_t op, std::initializer_list<Pair> pairs, uint8_t mode = 0) {
    Word(op, mode);
    Puts(pairs);
  }

  std::vector<uint8_t> Code() const {
    std::vector<uint8_t> out = code_;
    for (const Fixup& f : fixups_) {
      uint64_t v = static_cast<uint64_t>(labels_[f.label]);
      for (int i = 0; i < 8; ++i) out[f.at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    return out;
  }

 private:
  struct Fixup {
    uint32_t at;
    int label;
  };
  std::vector<uint8_t> code_;
  std::vector<int64_t> labels_;
  std::vector<Fixup> fixups_;
};

// A whole ".jx" image: header, code, data.
inline std::vector<uint8_t> ScriptImage(const std::vector<uint8_t>& code, const std::vector<uint8_t>& data = {},
                                        uint32_t entry = 0, const char* magic = "DDP") {
  std::vector<uint8_t> image(32, 0);
  std::memcpy(image.data(), magic, std::strlen(magic) < 4 ? std::strlen(magic) + 1 : 4);
  coding::PutU32(&image[8], static_cast<uint32_t>(code.size()));
  coding::PutU32(&image[12], static_cast<uint32_t>(data.size()));
  coding::PutU32(&image[24], entry);
  image.insert(image.end(), code.begin(), code.end());
  image.insert(image.end(), data.begin(), data.end());
  return image;
}

// A clock that moves only when it is read or slept on: each read gives the
// time and then advances it by step milliseconds; a sleep advances it by
// its length.
struct FakeClock {
  uint32_t now = 0;
  uint32_t step = 1;
  uint32_t reads = 0;

  VmClock Clock() {
    return VmClock{[this] {
                     uint32_t t = now;
                     now += step;
                     ++reads;
                     return t;
                   },
                   [this](uint32_t ms) { now += ms; }};
  }
};

// The state the VM tests run on: their own, not the program's g_vm. One for
// the whole test program, since a fresh state per test would cost more to
// build than most tests take; SetUp readies it as each test expects.
inline VmState& TestVmState() {
  static VmState state;
  return state;
}

// Loads and runs scripts on core 0 of the tests' VM state, under small
// budgets and a fake clock. A fixture built on the program's state (g_vm)
// keeps that state's clock; either gets its limits and clock back afterwards.
class VmTest : public ::testing::Test {
 protected:
  VmTest() : VmTest(TestVmState()) {}
  explicit VmTest(VmState& state) : vm(state) {}

  void SetUp() override {
    savedLimits_ = vm.limits;
    savedClock_ = vm.clock;
    vm.limits = {1'000'000, 2000};
    if (&vm != &g_vm) vm.clock = fakeClock.Clock();
    vm.console = nullptr;
    for (VmCore& core : vm.cores) {
      for (double& d : core.doubleRegs) d = 0;
      for (float& f : core.floatRegs) f = 0;
      for (VmGuard& g : core.guards) g = VmGuard{};
    }
  }
  void TearDown() override {
    vm.limits = savedLimits_;
    vm.clock = savedClock_;  // the fake one goes with the fixture
  }

  bool Install(const std::vector<uint8_t>& image) { return InstallVmProgram(vm, image.data(), image.size()); }

  // Core 0 as the assessment run leaves it before its loop.
  void StartCore0() {
    vm.currentCore = &vm.cores[0];
    vm.cores[0].running = 1;
    vm.cores[0].verdict = 0;
    BeginVmRun(vm);
  }

  void Load(const Assembler& a, const std::vector<uint8_t>& data = {}, uint32_t entry = 0) {
    ASSERT_TRUE(Install(ScriptImage(a.Code(), data, entry)));
    StartCore0();
  }
  // Loads, then runs until the core stops.
  void Run(const Assembler& a, const std::vector<uint8_t>& data = {}, uint32_t entry = 0) {
    Load(a, data, entry);
    RunVmCore(vm);
  }

  VmCore& Core0() { return vm.cores[0]; }
  int64_t R(int n) const { return vm.cores[0].intRegs[n]; }
  double D(int n) const { return vm.cores[0].doubleRegs[n]; }
  std::vector<uint8_t>& Data() { return vm.memory.data; }
  int64_t DataI64(uint32_t offset) const { return static_cast<int64_t>(coding::GetU64(&vm.memory.data[offset])); }

  FakeClock fakeClock;
  VmState& vm;

 private:
  VmRunLimits savedLimits_{};
  VmClock savedClock_;
};

}  // namespace vmtest
