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
#include "vm/vm_state.h"

// ---- Out-of-line memory routes (operand_access.cpp) ----------------------

int64_t ReadDataInt(VmState& vm, uint32_t offset, uint32_t size);
double ReadDataDouble(VmState& vm, uint32_t offset, uint32_t size);
// Kind 2: the eight-byte cell at the data offset holds the address in its
// low four bytes. False when the cell lies outside the data.
bool ReadIndirectCell(VmState& vm, uint32_t cellOffset, uint32_t* address);

// ---- Values ---------------------------------------------------------------

inline int64_t ReadValueInt(VmState& vm, uint8_t kind, uint8_t size, int64_t value) {
  switch (kind) {
    case kVmKindRegister:
      return ReadRegisterInt(*vm.currentCore, static_cast<uint8_t>(value));
    case kVmKindImmediate:
    case kVmKindImmediate2:
    case kVmKindRaw:
      return value;
    case kVmKindData:
      return ReadDataInt(vm, static_cast<uint32_t>(value), size);
    case kVmKindIndirect: {
      uint32_t a;
      if (size > 3 || !ReadIndirectCell(vm, static_cast<uint32_t>(value), &a)) return 0;
      return ReadMemoryInt(vm, a, size);
    }
    case kVmKindRegIndirect: {
      uint32_t n = static_cast<uint8_t>(value);
      if (n >= kVmIntRegisters) return -1;
      return ReadMemoryInt(vm, static_cast<uint32_t>(vm.currentCore->intRegs[n]), size);
    }
    case kVmKindDouble:
      return vmnum::DoubleToInt64(vmnum::BitsToDouble(value));
    default:
      return 0;
  }
}

inline double ReadValueDouble(VmState& vm, uint8_t kind, uint8_t size, int64_t value) {
  switch (kind) {
    case kVmKindRegister:
      return ReadRegisterDouble(*vm.currentCore, static_cast<uint8_t>(value));
    case kVmKindImmediate:
    case kVmKindImmediate2:
      return static_cast<double>(value);
    case kVmKindData:
      return ReadDataDouble(vm, static_cast<uint32_t>(value), size);
    case kVmKindIndirect: {
      uint32_t a;
      if (size > 3 || !ReadIndirectCell(vm, static_cast<uint32_t>(value), &a)) return 0.0;
      return ReadMemoryDouble(vm, a, size);
    }
    case kVmKindRegIndirect: {
      uint32_t n = static_cast<uint8_t>(value);
      if (n >= kVmIntRegisters) return -1.0;
      return ReadMemoryDouble(vm, static_cast<uint32_t>(vm.currentCore->intRegs[n]), size);
    }
    case kVmKindDouble:
      return vmnum::BitsToDouble(value);
    default:  // kind 7 has no floating value
      return 0.0;
  }
}

void WriteValueIntSlow(VmState& vm, uint8_t kind, uint8_t size, int64_t value, int64_t v);
void WriteValueDoubleSlow(VmState& vm, uint8_t kind, uint8_t size, int64_t value, double d);

// Immediates (kinds 1, 5, 6, 7) have no location: writes to them do nothing.
inline void WriteValueInt(VmState& vm, uint8_t kind, uint8_t size, int64_t value, int64_t v) {
  if (kind == kVmKindRegister) WriteRegisterInt(*vm.currentCore, static_cast<uint8_t>(value), v);
  else WriteValueIntSlow(vm, kind, size, value, v);
}

inline void WriteValueDouble(VmState& vm, uint8_t kind, uint8_t size, int64_t value, double d) {
  if (kind == kVmKindRegister) WriteRegisterDouble(*vm.currentCore, static_cast<uint8_t>(value), d);
  else WriteValueDoubleSlow(vm, kind, size, value, d);
}

// ---- Operands of the current instruction (w = 1 or 2) --------------------

inline int64_t OperandValue(const VmState& vm, int w) {
  return w == 1 ? vm.currentInstruction->value1 : vm.currentInstruction->value2;
}

inline int64_t ReadOperandInt(VmState& vm, int w, uint8_t kind, uint8_t size) {
  return ReadValueInt(vm, kind, size, OperandValue(vm, w));
}
inline double ReadOperandDouble(VmState& vm, int w, uint8_t kind, uint8_t size) {
  return ReadValueDouble(vm, kind, size, OperandValue(vm, w));
}
inline void WriteOperandInt(VmState& vm, int w, uint8_t kind, uint8_t size, int64_t v) {
  WriteValueInt(vm, kind, size, OperandValue(vm, w), v);
}
inline void WriteOperandDouble(VmState& vm, int w, uint8_t kind, uint8_t size, double d) {
  WriteValueDouble(vm, kind, size, OperandValue(vm, w), d);
}

// Operand 1 of a two-operand instruction, as an integer or a double.
struct VmNumber {
  bool isFloat = false;
  int64_t i = 0;
  double d = 0.0;
};

inline bool IsFloatRegisterOperand(uint8_t kind, int64_t value) {
  return kind == kVmKindRegister && value >= kVmFloatRegisterFirst && value < kVmNoRegisterFirst;
}

// The instruction works in floating point when operand 1 is a double
// immediate or either operand is a float or double register.
inline VmNumber ReadOperandNumber(VmState& vm, uint8_t size) {
  const VmInstruction& in = *vm.currentInstruction;
  VmNumber n;
  n.isFloat = in.kind1 == kVmKindDouble || IsFloatRegisterOperand(in.kind1, in.value1) ||
              IsFloatRegisterOperand(in.kind2, in.value2);
  if (n.isFloat) n.d = ReadValueDouble(vm, in.kind1, size, in.value1);
  else n.i = ReadValueInt(vm, in.kind1, size, in.value1);
  return n;
}

// ---- Short paths for operands the decoder marked (VmShape) --------------

// Both operands read as plain integers (integer registers or immediates).
inline bool BothPlainIntegers(const VmInstruction& in) {
  return (in.shape & (kVmShapeOp1Reg | kVmShapeOp1Imm)) && (in.shape & (kVmShapeOp2Reg | kVmShapeOp2Imm));
}
inline int64_t PlainInt1(const VmCore& core, const VmInstruction& in) {
  return (in.shape & kVmShapeOp1Reg) ? core.intRegs[in.value1] : in.value1;
}
inline int64_t PlainInt2(const VmCore& core, const VmInstruction& in) {
  return (in.shape & kVmShapeOp2Reg) ? core.intRegs[in.value2] : in.value2;
}
// Operand 1 a plain integer and operand 2 an integer register.
inline bool PlainIntoRegister(const VmInstruction& in) {
  return (in.shape & (kVmShapeOp1Reg | kVmShapeOp1Imm)) && (in.shape & kVmShapeOp2Reg);
}

// ---- List entries (eight bytes wide) and tree nodes ----------------------

inline int64_t ReadEntryInt(VmState& vm, const VmListEntry& e) { return ReadValueInt(vm, e.kind, 3, e.value); }
inline double ReadEntryDouble(VmState& vm, const VmListEntry& e) { return ReadValueDouble(vm, e.kind, 3, e.value); }
inline void WriteEntryInt(VmState& vm, const VmListEntry& e, int64_t v) { WriteValueInt(vm, e.kind, 3, e.value, v); }
inline void WriteEntryDouble(VmState& vm, const VmListEntry& e, double d) {
  WriteValueDouble(vm, e.kind, 3, e.value, d);
}

inline int64_t ReadNodeInt(VmState& vm, const VmTreeNode& node, uint8_t size) {
  return ReadValueInt(vm, node.kind, size, node.value);
}
