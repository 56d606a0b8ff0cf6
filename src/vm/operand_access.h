// How instructions reach their operands: by kind (data memory, immediate,
// register, indirect) and size, converting between integers and doubles,
// with register guards and checked data access (data_memory.h).
//
// The Value functions work on any (kind, size, value) triple; the Operand,
// Entry and Node functions apply them to an instruction's operands, a list
// entry (always eight bytes wide) or a tree node.
#pragma once

#include <cstdint>

#include "vm/core.h"
#include "vm/data_memory.h"
#include "vm/instruction.h"
#include "vm/opcodes.h"

// The instruction being executed; set by StepVmCore before the handler runs.
extern const VmInstruction* g_vmCurrentInstruction;

// ---- Out-of-line memory routes (operand_access.cpp) ----------------------

int64_t ReadDataInt(uint32_t offset, uint32_t size);
double ReadDataDouble(uint32_t offset, uint32_t size);
// Kind 2: the eight-byte cell at the data offset holds the address in its
// low four bytes. False when the cell lies outside the data.
bool ReadIndirectCell(uint32_t cellOffset, uint32_t* address);

// ---- Values ---------------------------------------------------------------

inline int64_t ReadValueInt(uint8_t kind, uint8_t size, int64_t value) {
  switch (kind) {
    case VM_KIND_REGISTER:
      return ReadRegisterInt(static_cast<uint8_t>(value));
    case VM_KIND_IMMEDIATE:
    case VM_KIND_IMMEDIATE2:
    case VM_KIND_RAW:
      return value;
    case VM_KIND_DATA:
      return ReadDataInt(static_cast<uint32_t>(value), size);
    case VM_KIND_INDIRECT: {
      uint32_t a;
      if (size > 3 || !ReadIndirectCell(static_cast<uint32_t>(value), &a)) return 0;
      return ReadMemoryInt(a, size);
    }
    case VM_KIND_REG_INDIRECT: {
      uint32_t n = static_cast<uint8_t>(value);
      if (n >= kVmIntRegisters) return -1;
      return ReadMemoryInt(static_cast<uint32_t>(g_vmCurrentCore->intRegs[n]), size);
    }
    case VM_KIND_DOUBLE:
      return vmnum::DoubleToInt64(vmnum::BitsToDouble(value));
    default:
      return 0;
  }
}

inline double ReadValueDouble(uint8_t kind, uint8_t size, int64_t value) {
  switch (kind) {
    case VM_KIND_REGISTER:
      return ReadRegisterDouble(static_cast<uint8_t>(value));
    case VM_KIND_IMMEDIATE:
    case VM_KIND_IMMEDIATE2:
      return static_cast<double>(value);
    case VM_KIND_DATA:
      return ReadDataDouble(static_cast<uint32_t>(value), size);
    case VM_KIND_INDIRECT: {
      uint32_t a;
      if (size > 3 || !ReadIndirectCell(static_cast<uint32_t>(value), &a)) return 0.0;
      return ReadMemoryDouble(a, size);
    }
    case VM_KIND_REG_INDIRECT: {
      uint32_t n = static_cast<uint8_t>(value);
      if (n >= kVmIntRegisters) return -1.0;
      return ReadMemoryDouble(static_cast<uint32_t>(g_vmCurrentCore->intRegs[n]), size);
    }
    case VM_KIND_DOUBLE:
      return vmnum::BitsToDouble(value);
    default:  // kind 7 has no floating value
      return 0.0;
  }
}

void WriteValueIntSlow(uint8_t kind, uint8_t size, int64_t value, int64_t v);
void WriteValueDoubleSlow(uint8_t kind, uint8_t size, int64_t value, double d);

// Immediates (kinds 1, 5, 6, 7) have no location: writes to them do nothing.
inline void WriteValueInt(uint8_t kind, uint8_t size, int64_t value, int64_t v) {
  if (kind == VM_KIND_REGISTER) WriteRegisterInt(static_cast<uint8_t>(value), v);
  else WriteValueIntSlow(kind, size, value, v);
}

inline void WriteValueDouble(uint8_t kind, uint8_t size, int64_t value, double d) {
  if (kind == VM_KIND_REGISTER) WriteRegisterDouble(static_cast<uint8_t>(value), d);
  else WriteValueDoubleSlow(kind, size, value, d);
}

// ---- Operands of the current instruction (w = 1 or 2) --------------------

inline int64_t OperandValue(int w) {
  return w == 1 ? g_vmCurrentInstruction->value1 : g_vmCurrentInstruction->value2;
}

inline int64_t ReadOperandInt(int w, uint8_t kind, uint8_t size) {
  return ReadValueInt(kind, size, OperandValue(w));
}
inline double ReadOperandDouble(int w, uint8_t kind, uint8_t size) {
  return ReadValueDouble(kind, size, OperandValue(w));
}
inline void WriteOperandInt(int w, uint8_t kind, uint8_t size, int64_t v) {
  WriteValueInt(kind, size, OperandValue(w), v);
}
inline void WriteOperandDouble(int w, uint8_t kind, uint8_t size, double d) {
  WriteValueDouble(kind, size, OperandValue(w), d);
}

// Operand 1 of a two-operand instruction, as an integer or a double.
struct VmNumber {
  bool isFloat = false;
  int64_t i = 0;
  double d = 0.0;
};

inline bool IsFloatRegisterOperand(uint8_t kind, int64_t value) {
  return kind == VM_KIND_REGISTER && value >= kVmFloatRegisterFirst && value < kVmNoRegisterFirst;
}

// The instruction works in floating point when operand 1 is a double
// immediate or either operand is a float or double register.
inline VmNumber ReadOperandNumber(uint8_t size) {
  const VmInstruction& in = *g_vmCurrentInstruction;
  VmNumber n;
  n.isFloat = in.kind1 == VM_KIND_DOUBLE || IsFloatRegisterOperand(in.kind1, in.value1) ||
              IsFloatRegisterOperand(in.kind2, in.value2);
  if (n.isFloat) n.d = ReadValueDouble(in.kind1, size, in.value1);
  else n.i = ReadValueInt(in.kind1, size, in.value1);
  return n;
}

// ---- Short paths for operands the decoder marked (VmShape) --------------

// Both operands read as plain integers (integer registers or immediates).
inline bool BothPlainIntegers(const VmInstruction& in) {
  return (in.shape & (VM_SHAPE_OP1_REG | VM_SHAPE_OP1_IMM)) && (in.shape & (VM_SHAPE_OP2_REG | VM_SHAPE_OP2_IMM));
}
inline int64_t PlainInt1(const VmInstruction& in) {
  return (in.shape & VM_SHAPE_OP1_REG) ? g_vmCurrentCore->intRegs[in.value1] : in.value1;
}
inline int64_t PlainInt2(const VmInstruction& in) {
  return (in.shape & VM_SHAPE_OP2_REG) ? g_vmCurrentCore->intRegs[in.value2] : in.value2;
}
// Operand 1 a plain integer and operand 2 an integer register.
inline bool PlainIntoRegister(const VmInstruction& in) {
  return (in.shape & (VM_SHAPE_OP1_REG | VM_SHAPE_OP1_IMM)) && (in.shape & VM_SHAPE_OP2_REG);
}

// ---- List entries (eight bytes wide) and tree nodes ----------------------

inline int64_t ReadEntryInt(const VmListEntry& e) { return ReadValueInt(e.kind, 3, e.value); }
inline double ReadEntryDouble(const VmListEntry& e) { return ReadValueDouble(e.kind, 3, e.value); }
inline void WriteEntryInt(const VmListEntry& e, int64_t v) { WriteValueInt(e.kind, 3, e.value, v); }
inline void WriteEntryDouble(const VmListEntry& e, double d) { WriteValueDouble(e.kind, 3, e.value, d); }

inline int64_t ReadNodeInt(const VmTreeNode& node, uint8_t size) {
  return ReadValueInt(node.kind, size, node.value);
}
