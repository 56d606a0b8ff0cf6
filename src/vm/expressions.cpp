#include "vm/expressions.h"

#include "vm/handlers.h"
#include "vm/operand_access.h"
#include "vm/run_control.h"

namespace {

using namespace vmnum;

// Integer division and remainder by 0 leave the accumulator as it is.
int64_t CombineInt(int64_t acc, int64_t v, uint8_t op) {
  switch (op) {
    case kVmTagMul: return Mul(acc, v);
    case kVmTagDiv: return v == 0 ? acc : Div(acc, v);
    case kVmTagAdd: return Add(acc, v);
    case kVmTagSub: return Sub(acc, v);
    case kVmTagRem: return v == 0 ? acc : Rem(acc, v);
    default: return v;
  }
}

bool IsComparison(uint8_t op) { return op >= kVmTagCompareFirst && op <= kVmTagCompareLast; }

// A cleared entry at the end of the results, or null when they are full
// (the record is then dropped).
VmResultEntry* NewResult(VmResults& results, uint8_t op) {
  if (results.count >= kVmResultCapacity) return nullptr;
  VmResultEntry& e = results.entries[results.count++];
  e = VmResultEntry{};
  e.op = op;
  return &e;
}

void Record(VmResults& results, uint8_t op, uint8_t size, int64_t value) {
  if (VmResultEntry* e = NewResult(results, op)) {
    e->size = size;
    e->value = value;
  }
}

void RecordRange(VmResults& results, int64_t first, int64_t second) {
  if (VmResultEntry* e = NewResult(results, kVmTagRange)) {
    e->bound1 = static_cast<int32_t>(static_cast<uint32_t>(first));
    e->bound2 = static_cast<int32_t>(static_cast<uint32_t>(second));
  }
}

int32_t NextOf(const std::vector<VmTreeNode>& pool, int32_t n) { return n < 0 ? -1 : pool[n].next; }

}  // namespace

// Strictly left to right, no precedence. The end entry names the kind of the
// destination but carries no location; its value (0) is taken as the
// location, so a register destination is register 0 and a data destination
// offset 0. A long list is work the run's clock must see.
void OpListInt(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  const VmListEntry* entries = ListOf(vm.instructions, in);
  ChargeVmWork(vm, static_cast<uint64_t>(in.listCount));
  int64_t acc = 0;
  for (int32_t i = 0; i < in.listCount; ++i) {
    const VmListEntry& e = entries[i];
    if (e.tag == kVmTagEnd) {
      if (e.kind == kVmKindRegister) WriteRegisterInt(*vm.currentCore, static_cast<uint8_t>(e.value), acc);
      else WriteEntryInt(vm, e, acc);
      return;
    }
    int64_t v = ReadEntryInt(vm, e);
    uint64_t count = static_cast<uint64_t>(v) & 0xFF;
    switch (e.tag) {
      case kVmTagLoad: acc = v; break;
      case kVmTagMul:
      case kVmTagDiv:
      case kVmTagAdd:
      case kVmTagSub:
      case kVmTagRem: acc = CombineInt(acc, v, e.tag); break;
      case kVmTagAnd: acc &= v; break;
      case kVmTagOr: acc |= v; break;
      case kVmTagXor: acc ^= v; break;
      case kVmTagShl: acc = ShiftLeft(acc, count); break;
      case kVmTagSar: acc = ShiftRightArithmetic(acc, count); break;
      default: break;  // unknown tags are skipped
    }
  }
}

void OpListFloat(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  const VmListEntry* entries = ListOf(vm.instructions, in);
  ChargeVmWork(vm, static_cast<uint64_t>(in.listCount));
  double acc = 0.0;
  for (int32_t i = 0; i < in.listCount; ++i) {
    const VmListEntry& e = entries[i];
    if (e.tag == kVmTagEnd) {
      if (e.kind == kVmKindRegister) WriteRegisterDouble(*vm.currentCore, static_cast<uint8_t>(e.value), acc);
      else if (e.kind == kVmKindData || e.kind == kVmKindIndirect || e.kind == kVmKindRegIndirect)
        WriteEntryDouble(vm, e, acc);
      return;
    }
    double v = ReadEntryDouble(vm, e);
    switch (e.tag) {
      case kVmTagLoad: acc = v; break;
      case kVmTagMul: acc *= v; break;
      case kVmTagDiv: acc /= v; break;
      case kVmTagAdd: acc += v; break;
      case kVmTagSub: acc -= v; break;
      default: break;
    }
  }
}

int32_t EvaluateConditionTree(VmState& vm, int32_t n, uint8_t p) {
  const std::vector<VmTreeNode>& pool = vm.instructions.treePool;
  VmResults& results = vm.results;
  const VmTreeNode& first = pool[n];
  uint8_t size = first.size;
  int64_t v = ReadNodeInt(vm, first, size);
  int32_t resume = first.next;
  int64_t acc, addr;
  bool inAddress;
  int32_t cur;
  uint8_t pending = 0;
  if (first.subList >= 0) {
    acc = 0;
    addr = v;
    inAddress = true;
    cur = first.subList;
  } else {
    acc = v;
    addr = 0;
    inAddress = false;
    cur = first.next;
  }
  for (;;) {
    if (cur < 0) {
      if (!inAddress) {
        Record(results, p, size, acc);
        return -1;
      }
      // The end of an address: fetch what it points at.
      int64_t m = ReadMemoryInt(vm, static_cast<uint32_t>(addr), size);
      acc = CombineInt(acc, m, pending);
      inAddress = false;
      cur = resume;
      continue;
    }
    const VmTreeNode& node = pool[cur];
    switch (node.op) {
      case kVmTagRange: {
        Record(results, p, size, acc);
        int32_t next = node.next;
        RecordRange(results, node.value, next < 0 ? 0 : pool[next].value);
        return NextOf(pool, NextOf(pool, next));
      }
      case kVmTagIndex: {
        int32_t scale = node.next;
        int64_t factor = scale < 0 ? 0 : pool[scale].value;
        addr = Add(addr, Mul(ReadNodeInt(vm, node, node.size), factor));
        cur = NextOf(pool, scale);
        break;
      }
      case kVmTagBase:
        size = node.size;
        addr = Add(addr, ReadNodeInt(vm, node, size));
        cur = node.next;
        break;
      case kVmTagMul:
      case kVmTagDiv:
      case kVmTagAdd:
      case kVmTagSub:
      case kVmTagRem:
        if (node.subList >= 0) {
          addr = ReadNodeInt(vm, node, node.size);
          inAddress = true;
          resume = node.next;
          pending = pool[node.subList].op;
          cur = node.subList;
        } else {
          acc = CombineInt(acc, ReadNodeInt(vm, node, node.size), node.op);
          cur = node.next;
          if (cur >= 0) pending = pool[cur].op;
        }
        break;
      default:
        if (IsComparison(node.op)) {
          Record(results, p, size, acc);
          return cur;
        }
        cur = node.next;  // the end marker, and operators without a meaning here
        break;
    }
  }
}

// Empties the results, evaluates every side of the tree, and when the node
// that ends the evaluation has operator 4 and the mode is 0, 2 or 3, sends
// execution to position 0. The sides are recorded, never compared. A long
// tree is work the run's clock must see.
void OpCondition(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  vm.results.count = 0;
  if (in.tree < 0) return;
  ChargeVmWork(vm, static_cast<uint64_t>(in.treeCount));
  const std::vector<VmTreeNode>& pool = vm.instructions.treePool;
  int32_t n = EvaluateConditionTree(vm, in.tree, 0);
  while (n >= 0 && IsComparison(pool[n].op)) n = EvaluateConditionTree(vm, n, pool[n].op);
  if (n >= 0 && pool[n].op == kVmTagBranch && (in.mode == 0 || in.mode == 2 || in.mode == 3))
    vm.currentCore->nextPosition = 0;
}
