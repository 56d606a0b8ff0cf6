// Cores and their register files.
//
// Register numbers as scripts address them:
//   0..31   integer registers (signed 64-bit, optionally guarded)
//   32..39  float registers 0..7
//   40..47  double registers 0..7
//   48..    no register: integer reads give the number itself, double reads
//           0.0, writes are ignored (58..67 name the argument slots, which
//           only the graph query reads)
#pragma once

#include <cstdint>

#include "vm/numeric.h"
#include "vm/stack.h"

// A guarded integer register accepts only values within [lower, upper].
struct VmGuard {
  uint8_t active = 0;
  int64_t lower = 0;
  int64_t upper = 0;
};

constexpr int kVmIntRegisters = 32;
constexpr int kVmFloatRegisterFirst = 32;
constexpr int kVmDoubleRegisterFirst = 40;
constexpr int kVmNoRegisterFirst = 48;
constexpr int kVmArgumentRegisterFirst = 58;
constexpr int kVmArgumentSlots = 10;

struct VmCore {
  uint8_t running = 0;       // the run loop goes on while non-zero
  uint8_t verdict = 0;       // the script's answer (1 = yes)
  uint32_t currentPosition = 0;
  uint32_t nextPosition = 0;
  int64_t intRegs[kVmIntRegisters] = {};
  VmGuard guards[kVmIntRegisters];
  float floatRegs[8] = {};
  double doubleRegs[8] = {};
  uint8_t args[kVmArgumentSlots][16] = {};  // the caller puts a NodeRef in slot 0
  VmStack stack;
};

constexpr int kVmCoreCount = 256;

struct VmState;

// Every core: next position := the header's entry, no stack segment, integer
// registers 0 and guards off. Float and double registers, guard bounds and
// argument slots keep their values.
void ResetVmCores(VmState& vm);

// ---- Register access on a core -------------------------------------------

inline int64_t ReadRegisterInt(const VmCore& c, uint32_t n) {
  if (n < kVmFloatRegisterFirst) return c.intRegs[n];
  if (n < kVmDoubleRegisterFirst) return vmnum::DoubleToInt64(c.floatRegs[n - kVmFloatRegisterFirst]);
  if (n < kVmNoRegisterFirst) return vmnum::DoubleToInt64(c.doubleRegs[n - kVmDoubleRegisterFirst]);
  return n;
}

inline double ReadRegisterDouble(const VmCore& c, uint32_t n) {
  if (n < kVmFloatRegisterFirst) return static_cast<double>(c.intRegs[n]);
  if (n < kVmDoubleRegisterFirst) return c.floatRegs[n - kVmFloatRegisterFirst];
  if (n < kVmNoRegisterFirst) return c.doubleRegs[n - kVmDoubleRegisterFirst];
  return 0.0;
}

// The store into an integer register: dropped when the register's guard is
// active and v lies outside its bounds.
inline void GuardedStore(VmCore& c, uint32_t n, int64_t v) {
  const VmGuard& g = c.guards[n];
  if (g.active && (v < g.lower || v > g.upper)) return;
  c.intRegs[n] = v;
}

inline void WriteRegisterInt(VmCore& c, uint32_t n, int64_t v) {
  if (n < kVmFloatRegisterFirst) GuardedStore(c, n, v);
  else if (n < kVmDoubleRegisterFirst)
    c.floatRegs[n - kVmFloatRegisterFirst] = vmnum::DoubleToFloat(static_cast<double>(v));
  else if (n < kVmNoRegisterFirst) c.doubleRegs[n - kVmDoubleRegisterFirst] = static_cast<double>(v);
}

inline void WriteRegisterDouble(VmCore& c, uint32_t n, double d) {
  if (n < kVmFloatRegisterFirst) GuardedStore(c, n, vmnum::DoubleToInt64(d));
  else if (n < kVmDoubleRegisterFirst) c.floatRegs[n - kVmFloatRegisterFirst] = vmnum::DoubleToFloat(d);
  else if (n < kVmNoRegisterFirst) c.doubleRegs[n - kVmDoubleRegisterFirst] = d;
}
