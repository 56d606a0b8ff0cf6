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

// Which grid locations are in the table, so that the test made before each
// step down does not scan the table: one bit per location.
constexpr size_t kGridCells = static_cast<size_t>(CaseGrid::kFrames) * CaseGrid::kBoards * CaseGrid::kSlots;

bool GridIndex(int32_t frame, int32_t board, int32_t slot, size_t* i) {
  if (!CaseGrid::InRange(frame, board, slot)) return false;
  *i = (static_cast<size_t>(frame) * CaseGrid::kBoards + board) * CaseGrid::kSlots + slot;
  return true;
}

// Clears the bits; the work of that, one unit per 64 bytes.
uint64_t ClearCollected(GraphWalk& walk) {
  if (walk.collected.empty()) walk.collected.resize(kGridCells / 64 + 1);
  else std::fill(walk.collected.begin(), walk.collected.end(), 0);
  return walk.collected.size() / 8;
}

bool HasCollected(const GraphWalk& walk, size_t i) {
  return !walk.collected.empty() && ((walk.collected[i / 64] >> (i % 64)) & 1);
}

void MarkCollected(GraphWalk& walk, size_t i) { walk.collected[i / 64] |= uint64_t{1} << (i % 64); }

int LinkCountOf(const CaseRecord& rec) {
  return static_cast<int>(std::min<uint32_t>(rec.linkCount, kLinkSlots));
}

bool SameCase(const NodeRef& a, const NodeRef& b) {
  return a.frame == b.frame && a.board == b.board && a.slot == b.slot;
}

// Appends a case: false when it is not a loaded stored case or the table is
// full.
bool AddGraphNode(VmState& vm, const NodeRef& ref) {
  GraphNodeTable& table = vm.graphNodes;
  if (table.count >= kGraphNodeCapacity) return false;
  const CaseRecord* rec = GetCaseRecord(ref);
  size_t index;
  if (!rec || !GridIndex(ref.frame, ref.board, ref.slot, &index)) return false;
  GraphNode& node = table.nodes[table.count++];
  std::memset(&node, 0, sizeof node);
  node.node = ref;
  std::memcpy(node.attributes, reinterpret_cast<const uint8_t*>(rec) + offsetof(CaseRecord, nodeType),
              sizeof node.attributes);
  node.status = rec->status;
  MarkCollected(vm.graphWalk, index);
  return true;
}

// Puts a case's link targets on the walk's stacks; the number of them.
size_t PushWalkLevel(GraphWalk& walk, const NodeRef& from) {
  GraphWalkLevel level;
  level.first = walk.targets.size();
  walk.targets.resize(level.first + kAssociationBuffer);
  level.count = static_cast<size_t>(ReadCaseAssociations(&walk.targets[level.first], from));
  walk.targets.resize(level.first + level.count);
  walk.levels.push_back(level);
  return level.count;
}

// Adds one case and walks on from it, depth-first, in link order; the work
// done, in cases and links looked at.
uint64_t NodeGraphDepth(VmState& vm, const NodeRef& start) {
  GraphWalk& walk = vm.graphWalk;
  walk.targets.clear();
  walk.levels.clear();
  uint64_t work = 1;
  if (!AddGraphNode(vm, start)) return work;
  work += PushWalkLevel(walk, start);
  while (!walk.levels.empty()) {
    GraphWalkLevel& level = walk.levels.back();
    if (level.next == level.count) {
      walk.targets.resize(level.first);
      walk.levels.pop_back();
      continue;
    }
    NodeRef target = walk.targets[level.first + level.next++];
    if (IsNodeCollected(vm, target.frame, target.board, target.slot) == 0) continue;
    if (vm.graphNodes.count >= kGraphNodeCapacity) break;
    if (!AddGraphNode(vm, target)) continue;
    work += PushWalkLevel(walk, target);
  }
  return work;
}

// What a linked case adds to a case's actual importance: half its importance
// when its own link back is close, a tenth when loose, nothing without one.
// *work grows by the links looked at.
float LinkedImportanceTerm(const NodeRef& node, const NodeRef& linked, uint64_t* work) {
  const CaseRecord* rec = GetCaseRecord(linked);
  if (!rec) return 0.0f;
  int n = LinkCountOf(*rec);
  for (int i = 0; i < n; ++i) {
    if (!SameCase(rec->links.targets[i], node)) continue;
    *work += static_cast<uint64_t>(i) + 1;
    double m = static_cast<uint16_t>(rec->importance);
    double factor = rec->links.attributes[i].closeness != 0 ? 0.5 : 0.1;
    return static_cast<float>(m * factor);
  }
  *work += static_cast<uint64_t>(n);
  return 0.0f;
}

float SumLinkedImportance(const NodeRef& node, uint64_t* work) {
  const CaseRecord* rec = GetCaseRecord(node);
  if (!rec) return 0.0f;
  float sum = 0.0f;
  int n = LinkCountOf(*rec);
  for (int i = 0; i < n; ++i) sum += LinkedImportanceTerm(node, rec->links.targets[i], work);
  return sum;
}

NodeRef ArgumentSlot(const VmCore& core, int slot) {
  const uint8_t* p = core.args[slot];
  return NodeRef{coding::GetI32(p), coding::GetI32(p + 4), coding::GetI32(p + 8), coding::GetI32(p + 12)};
}

}  // namespace

int ReadCaseAssociations(NodeRef* buffer, const NodeRef& r) {
  const CaseRecord* rec = GetCaseRecord(r);
  if (!rec) return 0;
  int n = std::min(LinkCountOf(*rec), kAssociationBuffer);
  std::copy_n(rec->links.targets, n, buffer);
  return n;
}

int IsNodeCollected(const VmState& vm, int32_t frame, int32_t board, int32_t slot) {
  size_t index;
  if (!GridIndex(frame, board, slot, &index)) return -1;
  return HasCollected(vm.graphWalk, index) ? 0 : -1;
}

uint64_t CollectNodeGraph(VmState& vm, const NodeRef& r) {
  GraphNodeTable& table = vm.graphNodes;
  table.count = 0;
  uint64_t work = ClearCollected(vm.graphWalk);
  work += NodeGraphDepth(vm, r);

  for (int i = 0; i < table.count; ++i) {
    GraphNode& node = table.nodes[i];
    const CaseRecord* rec = GetCaseRecord(node.node);
    if (!rec) continue;  // unloaded since it was collected
    float own = static_cast<float>(static_cast<uint16_t>(rec->importance));
    node.actual = own + SumLinkedImportance(node.node, &work);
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
