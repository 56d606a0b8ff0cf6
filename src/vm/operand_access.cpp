/*
 * Holds the out-of-line halves of operand access: sized and double reads of data memory, the
 * indirect-cell lookup, and the non-register writes the inline WriteValue functions fall back to.
 * A size code above 3 or an unreachable location gives 0, 0.0 or no write.
 */
#include "vm/operand_access.h"

int64_t ReadDataInt(VmState& vm, uint32_t offset, uint32_t size) {
  int64_t v;
  // Size is a code, not a byte count: 0..3 reads 1, 2, 4 or 8 bytes (1u << size).
  if (size > 3 || !ReadDataBytes(vm, offset, 1u << size, &v)) return 0;
  return v;
}

double ReadDataDouble(VmState& vm, uint32_t offset, uint32_t size) {
  int64_t bits;
  // A double is always read as eight bytes; the size code is checked but does not set the width.
  if (size > 3 || !ReadDataBytes(vm, offset, 8, &bits)) return 0.0;
  return vmnum::BitsToDouble(bits);
}

bool ReadIndirectCell(VmState& vm, uint32_t cellOffset, uint32_t* address) {
  int64_t cell;
  if (!ReadDataBytes(vm, cellOffset, 8, &cell)) return false;
  *address = static_cast<uint32_t>(cell);
  return true;
}

namespace {

// Where an indirect destination (kinds 2 and 4) points; false for other
// kinds, a cell outside the data, or a register that is not an integer one.
bool IndirectTarget(VmState& vm, uint8_t kind, int64_t value, uint32_t* address) {
  if (kind == kVmKindIndirect) return ReadIndirectCell(vm, static_cast<uint32_t>(value), address);
  if (kind != kVmKindRegIndirect) return false;
  uint32_t n = static_cast<uint8_t>(value);
  if (n >= kVmIntRegisters) return false;
  *address = static_cast<uint32_t>(vm.currentCore->intRegs[n]);
  return true;
}

}  // namespace

void WriteValueIntSlow(VmState& vm, uint8_t kind, uint8_t size, int64_t value, int64_t v) {
  if (size > 3) return;
  uint32_t a;
  if (kind == kVmKindData) WriteDataBytes(vm, static_cast<uint32_t>(value), 1u << size, v);
  else if (IndirectTarget(vm, kind, value, &a)) WriteMemoryInt(vm, a, size, v);
}

void WriteValueDoubleSlow(VmState& vm, uint8_t kind, uint8_t size, int64_t value, double d) {
  if (size > 3) return;
  uint32_t a;
  if (kind == kVmKindData) WriteDataBytes(vm, static_cast<uint32_t>(value), 8, vmnum::DoubleToBits(d));
  else if (IndirectTarget(vm, kind, value, &a)) WriteMemoryDouble(vm, a, size, d);
}
