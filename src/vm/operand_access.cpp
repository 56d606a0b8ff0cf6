#include "vm/operand_access.h"

int64_t ReadDataInt(uint32_t offset, uint32_t size) {
  int64_t v;
  if (size > 3 || !ReadDataBytes(offset, 1u << size, &v)) return 0;
  return v;
}

double ReadDataDouble(uint32_t offset, uint32_t size) {
  int64_t bits;
  if (size > 3 || !ReadDataBytes(offset, 8, &bits)) return 0.0;
  return vmnum::BitsToDouble(bits);
}

bool ReadIndirectCell(uint32_t cellOffset, uint32_t* address) {
  int64_t cell;
  if (!ReadDataBytes(cellOffset, 8, &cell)) return false;
  *address = static_cast<uint32_t>(cell);
  return true;
}

namespace {

// Where an indirect destination (kinds 2 and 4) points; false for other
// kinds, a cell outside the data, or a register that is not an integer one.
bool IndirectTarget(uint8_t kind, int64_t value, uint32_t* address) {
  if (kind == VM_KIND_INDIRECT) return ReadIndirectCell(static_cast<uint32_t>(value), address);
  if (kind != VM_KIND_REG_INDIRECT) return false;
  uint32_t n = static_cast<uint8_t>(value);
  if (n >= kVmIntRegisters) return false;
  *address = static_cast<uint32_t>(g_vmCurrentCore->intRegs[n]);
  return true;
}

}  // namespace

void WriteValueIntSlow(uint8_t kind, uint8_t size, int64_t value, int64_t v) {
  if (size > 3) return;
  uint32_t a;
  if (kind == VM_KIND_DATA) WriteDataBytes(static_cast<uint32_t>(value), 1u << size, v);
  else if (IndirectTarget(kind, value, &a)) WriteMemoryInt(a, size, v);
}

void WriteValueDoubleSlow(uint8_t kind, uint8_t size, int64_t value, double d) {
  if (size > 3) return;
  uint32_t a;
  if (kind == VM_KIND_DATA) WriteDataBytes(static_cast<uint32_t>(value), 8, vmnum::DoubleToBits(d));
  else if (IndirectTarget(kind, value, &a)) WriteMemoryDouble(a, size, d);
}
