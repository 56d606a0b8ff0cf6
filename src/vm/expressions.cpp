#include "vm/expressions.h"

#include "vm/handlers.h"
#include "vm/operand_access.h"

VmResults g_vmResults;

namespace {

using namespace vmnum;

// Integer division and remainder by 0 leave the accumulator as it is.
int64_t CombineInt(int64_t acc, int64_t v, uint8_t op) {
  switch (op) {
    case VM_TAG_MUL: return Mul(acc, v);
    case VM_TAG_DIV: return v == 0 ? acc : Div(acc, v);
    case VM_TAG_ADD: return Add(acc, v);
    case VM_TAG_SUB: return Sub(acc, v);
    case VM_TAG_REM: return v == 0 ? acc : Rem(acc, v);
    default: return v;
  }
}

bool IsComparison(uint8_t op) { return op >= VM_TAG_COMPARE_FIRST && op <= VM_TAG_COMPARE_LAST; }

// A cleared entry at the end of the results, or null when they are full
// (the record is then dropped).
VmResultEntry* NewResult(uint8_t op) {
  if (g_vmResults.count >= kVmResultCapacity) return nullptr;
  VmResultEntry& e = g_vmResults.entries[g_vmResults.count++];
  e = VmResultEntry{};
  e.op = op;
  return &e;
}

void Record(uint8_t op, uint8_t size, int64_t value) {
  if (VmResultEntry* e = NewResult(op)) {
    e->size = size;
    e->value = value;
  }
}

void RecordRange(int64_t first, int64_t second) {
  if (VmResultEntry* e = NewResult(VM_TAG_RANGE)) {
    e->bound1 = static_cast<int32_t>(static_cast<uint32_t>(first));
    e->bound2 = static_cast<int32_t>(static_cast<uint32_t>(second));
  }
}

int32_t NextOf(int32_t n) { return n < 0 ? -1 : g_vmInstructions.treePool[n].next; }

}  // namespace

// Strictly left to right, no precedence. The end entry names the kind of the
// destination but carries no location; its value (0) is taken as the
// location, so a register destination is register 0 and a data destination
// offset 0.
void OpListInt() {
  const VmInstruction& in = *g_vmCurrentInstruction;
  const VmListEntry* entries = ListOf(in);
  int64_t acc = 0;
  for (int32_t i = 0; i < in.listCount; ++i) {
    const VmListEntry& e = entries[i];
    if (e.tag == VM_TAG_END) {
      if (e.kind == VM_KIND_REGISTER) WriteRegisterInt(static_cast<uint8_t>(e.value), acc);
      else WriteEntryInt(e, acc);
      return;
    }
    int64_t v = ReadEntryInt(e);
    uint64_t count = static_cast<uint64_t>(v) & 0xFF;
    switch (e.tag) {
      case VM_TAG_LOAD: acc = v; break;
      case VM_TAG_MUL:
      case VM_TAG_DIV:
      case VM_TAG_ADD:
      case VM_TAG_SUB:
      case VM_TAG_REM: acc = CombineInt(acc, v, e.tag); break;
      case VM_TAG_AND: acc &= v; break;
      case VM_TAG_OR: acc |= v; break;
      case VM_TAG_XOR: acc ^= v; break;
      case VM_TAG_SHL: acc = ShiftLeft(acc, count); break;
      case VM_TAG_SAR: acc = ShiftRightArithmetic(acc, count); break;
      default: break;  // unknown tags are skipped
    }
  }
}

void OpListFloat() {
  const VmInstruction& in = *g_vmCurrentInstruction;
  const VmListEntry* entries = ListOf(in);
  double acc = 0.0;
  for (int32_t i = 0; i < in.listCount; ++i) {
    const VmListEntry& e = entries[i];
    if (e.tag == VM_TAG_END) {
      if (e.kind == VM_KIND_REGISTER) WriteRegisterDouble(static_cast<uint8_t>(e.value), acc);
      else if (e.kind == VM_KIND_DATA || e.kind == VM_KIND_INDIRECT || e.kind == VM_KIND_REG_INDIRECT)
        WriteEntryDouble(e, acc);
      return;
    }
    double v = ReadEntryDouble(e);
    switch (e.tag) {
      case VM_TAG_LOAD: acc = v; break;
      case VM_TAG_MUL: acc *= v; break;
      case VM_TAG_DIV: acc /= v; break;
      case VM_TAG_ADD: acc += v; break;
      case VM_TAG_SUB: acc -= v; break;
      default: break;
    }
  }
}

int32_t EvaluateConditionTree(int32_t n, uint8_t p) {
  const std::vector<VmTreeNode>& pool = g_vmInstructions.treePool;
  const VmTreeNode& first = pool[n];
  uint8_t size = first.size;
  int64_t v = ReadNodeInt(first, size);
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
        Record(p, size, acc);
        return -1;
      }
      // The end of an address: fetch what it points at.
      int64_t m = ReadMemoryInt(static_cast<uint32_t>(addr), size);
      acc = CombineInt(acc, m, pending);
      inAddress = false;
      cur = resume;
      continue;
    }
    const VmTreeNode& node = pool[cur];
    switch (node.op) {
      case VM_TAG_RANGE: {
        Record(p, size, acc);
        int32_t next = node.next;
        RecordRange(node.value, next < 0 ? 0 : pool[next].value);
        return NextOf(NextOf(next));
      }
      case VM_TAG_INDEX: {
        int32_t scale = node.next;
        int64_t factor = scale < 0 ? 0 : pool[scale].value;
        addr = Add(addr, Mul(ReadNodeInt(node, node.size), factor));
        cur = NextOf(scale);
        break;
      }
      case VM_TAG_BASE:
        size = node.size;
        addr = Add(addr, ReadNodeInt(node, size));
        cur = node.next;
        break;
      case VM_TAG_MUL:
      case VM_TAG_DIV:
      case VM_TAG_ADD:
      case VM_TAG_SUB:
      case VM_TAG_REM:
        if (node.subList >= 0) {
          addr = ReadNodeInt(node, node.size);
          inAddress = true;
          resume = node.next;
          pending = pool[node.subList].op;
          cur = node.subList;
        } else {
          acc = CombineInt(acc, ReadNodeInt(node, node.size), node.op);
          cur = node.next;
          if (cur >= 0) pending = pool[cur].op;
        }
        break;
      default:
        if (IsComparison(node.op)) {
          Record(p, size, acc);
          return cur;
        }
        cur = node.next;  // the end marker, and operators without a meaning here
        break;
    }
  }
}

// Empties the results, evaluates every side of the tree, and when the node
// that ends the evaluation has operator 4 and the mode is 0, 2 or 3, sends
// execution to position 0. The sides are recorded, never compared.
void OpCondition() {
  const VmInstruction& in = *g_vmCurrentInstruction;
  g_vmResults.count = 0;
  if (in.tree < 0) return;
  const std::vector<VmTreeNode>& pool = g_vmInstructions.treePool;
  int32_t n = EvaluateConditionTree(in.tree, 0);
  while (n >= 0 && IsComparison(pool[n].op)) n = EvaluateConditionTree(n, pool[n].op);
  if (n >= 0 && pool[n].op == VM_TAG_BRANCH && (in.mode == 0 || in.mode == 2 || in.mode == 3))
    g_vmCurrentCore->nextPosition = 0;
}
