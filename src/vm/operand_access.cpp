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

void WriteValueIntSlow(uint8_t kind, uint8_t size, int64_t value, int64_t v) {
  if (size > 3) return;
  switch (kind) {
    case VM_KIND_DATA:
      WriteDataBytes(static_cast<uint32_t>(value), 1u << size, v);
      break;
    case VM_KIND_INDIRECT: {
      uint32_t a;
      if (ReadIndirectCell(static_cast<uint32_t>(value), &a)) WriteMemoryInt(a, size, v);
      break;
    }
    case VM_KIND_REG_INDIRECT: {
      uint32_t n = static_cast<uint8_t>(value);
      if (n < kVmIntRegisters) WriteMemoryInt(static_cast<uint32_t>(g_vmCurrentCore->intRegs[n]), size, v);
      break;
    }
    default:
      break;
  }
}

void WriteValueDoubleSlow(uint8_t kind, uint8_t size, int64_t value, double d) {
  if (size > 3) return;
  switch (kind) {
    case VM_KIND_DATA:
      WriteDataBytes(static_cast<uint32_t>(value), 8, vmnum::DoubleToBits(d));
      break;
    case VM_KIND_INDIRECT: {
      uint32_t a;
      if (ReadIndirectCell(static_cast<uint32_t>(value), &a)) WriteMemoryDouble(a, size, d);
      break;
    }
    case VM_KIND_REG_INDIRECT: {
      uint32_t n = static_cast<uint8_t>(value);
      if (n < kVmIntRegisters) WriteMemoryDouble(static_cast<uint32_t>(g_vmCurrentCore->intRegs[n]), size, d);
      break;
    }
    default:
      break;
  }
}
