#include "vm/graph_query.h"

#include <algorithm>
#include <cstring>

#include "platform/coding.h"
#include "storage/case_grid.h"
#include "vm/handlers.h"
#include "vm/operand_access.h"
#include "vm/run_control.h"

namespace {

constexpr int kAssociationBuffer = 100;

// Appends a case to the table; the walk refuses nothing else.
bool AddGraphNode(void* context, const NodeRef& ref, const CaseRecord& rec) {
  GraphNodeTable& table = *static_cast<GraphNodeTable*>(context);
  GraphNode& node = table.nodes[table.count++];
  std::memset(&node, 0, sizeof node);
  node.node = ref;
  std::memcpy(node.attributes, reinterpret_cast<const uint8_t*>(&rec) + offsetof(CaseRecord, nodeType),
              sizeof node.attributes);
  node.status = rec.status;
  return true;
}

NodeRef ArgumentSlot(const VmCore& core, int slot) {
  const uint8_t* p = core.args[slot];
  return NodeRef{coding::GetI32(p), coding::GetI32(p + 4), coding::GetI32(p + 8), coding::GetI32(p + 12)};
}

}  // namespace

int ReadCaseAssociations(NodeRef* buffer, const NodeRef& r) {
  static_assert(kLinkSlots <= kAssociationBuffer);
  return ReadLinkTargets(r, buffer);
}

int IsNodeCollected(const VmState& vm, int32_t frame, int32_t board, int32_t slot) {
  return RelatedWalkHas(vm.graphWalk, frame, board, slot) ? 0 : -1;
}

uint64_t CollectNodeGraph(VmState& vm, const NodeRef& r) {
  GraphNodeTable& table = vm.graphNodes;
  table.count = 0;
  uint64_t work = WalkRelatedCases(vm.graphWalk, r, kGraphNodeCapacity, &AddGraphNode, &table);

  for (int i = 0; i < table.count; ++i) {
    GraphNode& node = table.nodes[i];
    node.actual = ActualImportance(node.node, &work);
  }

  if (table.count == 0) return work;
  int32_t* counts = table.nodes[0].statusCounts;
  std::fill_n(counts, 4, 0);
  for (int i = 0; i < table.count; ++i) {
    int32_t status = table.nodes[i].status;
    if (status >= 0 && status <= 3) ++counts[status];
  }
  return work + static_cast<uint64_t>(table.count);
}

void EncodeGraphNode(const GraphNode& node, uint8_t* out) {
  std::memset(out, 0, sizeof(GraphNode));
  coding::PutI32(out + 0, node.node.kind);
  coding::PutI32(out + 4, node.node.frame);
  coding::PutI32(out + 8, node.node.board);
  coding::PutI32(out + 12, node.node.slot);
  std::memcpy(out + 16, node.attributes, sizeof node.attributes);
  coding::PutF32(out + 32, node.actual);
  coding::PutI32(out + 36, node.status);
  std::memcpy(out + 40, node.zero, sizeof node.zero);
  for (int i = 0; i < 4; ++i) coding::PutI32(out + 112 + 4 * i, node.statusCounts[i]);
}

// op1 a register naming an argument slot (58..67, directly or through an
// integer register holding the number), op2 the immediate data offset of the
// records, the extra kind and value where the count goes. Records are copied
// only where they fit whole in data memory. The walk's work and the copies
// are charged to the run, so a query in a loop cannot outlast the time
// budget by more than one query.
void VmGraphQuery(VmState& vm) {
  const VmInstruction& in = *vm.currentInstruction;
  if (in.kind1 != kVmKindRegister || in.kind2 != kVmKindImmediate) return;
  // Compared before subtracting: a register may hold any 64-bit value.
  const int64_t n = ReadOperandInt(vm, 1, in.kind1, in.size1);
  if (n < kVmArgumentRegisterFirst || n >= kVmArgumentRegisterFirst + kVmArgumentSlots) return;
  uint64_t work = CollectNodeGraph(vm, ArgumentSlot(*vm.currentCore, static_cast<int>(n - kVmArgumentRegisterFirst)));

  const GraphNodeTable& table = vm.graphNodes;
  int32_t count = table.count;
  for (int32_t i = 0; i < count; ++i) {
    int64_t offset;
    if (__builtin_add_overflow(in.value2, int64_t{i} * int64_t{sizeof(GraphNode)}, &offset)) break;
    uint8_t* out = WritableDataRange(vm, offset, sizeof(GraphNode));
    if (!out) break;
    EncodeGraphNode(table.nodes[i], out);
    ++work;
  }
  ChargeVmWork(vm, work);

  if (in.extraKind == kVmKindData) {
    int64_t last;
    if (__builtin_add_overflow(in.extraValue, int64_t{7}, &last) || last > int64_t{vm.memory.dataLimit}) return;
    if (uint8_t* out = WritableDataRange(vm, in.extraValue, 8)) coding::PutU64(out, static_cast<uint64_t>(int64_t{count}));
  } else if (in.extraKind == kVmKindRegister) {
    if (in.extraValue >= 0 && in.extraValue < kVmNoRegisterFirst)
      WriteRegisterInt(*vm.currentCore, static_cast<uint32_t>(in.extraValue), count);
  }
}
