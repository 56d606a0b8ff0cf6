#include "vm/graph_query.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/coding.h"
#include "storage/case_grid.h"
#include "vm/handlers.h"
#include "vm/operand_access.h"
#include "vm/program_file.h"

GraphNodeTable g_graphNodes;

namespace {

constexpr int kAssociationBuffer = 100;

// Which grid locations are in the table, so that the test made before each
// step down does not scan the table.
class CollectedSet {
 public:
  CollectedSet() : bits_(kCells / 64 + 1) {}
  void Clear() { std::fill(bits_.begin(), bits_.end(), 0); }
  static bool Index(int32_t frame, int32_t board, int32_t slot, size_t* i) {
    if (!CaseGrid::InRange(frame, board, slot)) return false;
    *i = (static_cast<size_t>(frame) * CaseGrid::kBoards + board) * CaseGrid::kSlots + slot;
    return true;
  }
  bool Has(size_t i) const { return (bits_[i / 64] >> (i % 64)) & 1; }
  void Add(size_t i) { bits_[i / 64] |= uint64_t{1} << (i % 64); }

 private:
  static constexpr size_t kCells =
      static_cast<size_t>(CaseGrid::kFrames) * CaseGrid::kBoards * CaseGrid::kSlots;
  std::vector<uint64_t> bits_;
};

CollectedSet& Collected() {
  static CollectedSet set;
  return set;
}

int LinkCountOf(const CaseRecord& rec) {
  return static_cast<int>(std::min<uint32_t>(rec.linkCount, kLinkSlots));
}

bool SameCase(const NodeRef& a, const NodeRef& b) {
  return a.frame == b.frame && a.board == b.board && a.slot == b.slot;
}

// Appends a case: false when it is not a loaded stored case or the table is
// full.
bool AddGraphNode(const NodeRef& ref) {
  if (g_graphNodes.count >= kGraphNodeCapacity) return false;
  const CaseRecord* rec = GetCaseRecord(ref);
  size_t index;
  if (!rec || !CollectedSet::Index(ref.frame, ref.board, ref.slot, &index)) return false;
  GraphNode& node = g_graphNodes.nodes[g_graphNodes.count++];
  std::memset(&node, 0, sizeof node);
  node.node = ref;
  std::memcpy(node.attributes, reinterpret_cast<const uint8_t*>(rec) + offsetof(CaseRecord, nodeType),
              sizeof node.attributes);
  node.status = rec->status;
  Collected().Add(index);
  return true;
}

// One level of the walk: a case's link targets (a stretch of the walk's
// target stack) and how far through them it is.
struct WalkLevel {
  size_t first = 0;
  size_t count = 0;
  size_t next = 0;
};

// The walk's stacks, kept between queries so that a deep walk does not
// allocate afresh every time.
std::vector<NodeRef>& WalkTargets() {
  static std::vector<NodeRef> targets;
  return targets;
}
std::vector<WalkLevel>& WalkLevels() {
  static std::vector<WalkLevel> levels;
  return levels;
}

void PushWalkLevel(const NodeRef& from) {
  std::vector<NodeRef>& targets = WalkTargets();
  WalkLevel level;
  level.first = targets.size();
  targets.resize(level.first + kAssociationBuffer);
  level.count = static_cast<size_t>(ReadCaseAssociations(&targets[level.first], from));
  targets.resize(level.first + level.count);
  WalkLevels().push_back(level);
}

// Adds one case and walks on from it, depth-first, in link order. Kept on
// explicit stacks: a chain of a thousand cases must not exhaust the
// thread's stack.
void NodeGraphDepth(const NodeRef& start) {
  std::vector<NodeRef>& targets = WalkTargets();
  std::vector<WalkLevel>& levels = WalkLevels();
  targets.clear();
  levels.clear();
  if (!AddGraphNode(start)) return;
  PushWalkLevel(start);
  while (!levels.empty()) {
    WalkLevel& level = levels.back();
    if (level.next == level.count) {
      targets.resize(level.first);
      levels.pop_back();
      continue;
    }
    NodeRef target = targets[level.first + level.next++];
    if (IsNodeCollected(target.frame, target.board, target.slot) == 0) continue;
    if (g_graphNodes.count >= kGraphNodeCapacity) return;
    if (!AddGraphNode(target)) continue;
    PushWalkLevel(target);
  }
}

// What a linked case adds to a case's actual importance: half its importance
// when its own link back is close, a tenth when loose, nothing without one.
float LinkedImportanceTerm(const NodeRef& node, const NodeRef& linked) {
  const CaseRecord* rec = GetCaseRecord(linked);
  if (!rec) return 0.0f;
  int n = LinkCountOf(*rec);
  for (int i = 0; i < n; ++i) {
    if (!SameCase(rec->links.targets[i], node)) continue;
    double m = static_cast<uint16_t>(rec->importance);
    double factor = rec->links.attributes[i].closeness != 0 ? 0.5 : 0.1;
    return static_cast<float>(m * factor);
  }
  return 0.0f;
}

float SumLinkedImportance(const NodeRef& node) {
  const CaseRecord* rec = GetCaseRecord(node);
  if (!rec) return 0.0f;
  float sum = 0.0f;
  int n = LinkCountOf(*rec);
  for (int i = 0; i < n; ++i) sum += LinkedImportanceTerm(node, rec->links.targets[i]);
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

int IsNodeCollected(int32_t frame, int32_t board, int32_t slot) {
  size_t index;
  if (!CollectedSet::Index(frame, board, slot, &index)) return -1;
  return Collected().Has(index) ? 0 : -1;
}

void CollectNodeGraph(const NodeRef& r) {
  g_graphNodes.count = 0;
  Collected().Clear();
  NodeGraphDepth(r);

  for (int i = 0; i < g_graphNodes.count; ++i) {
    GraphNode& node = g_graphNodes.nodes[i];
    const CaseRecord* rec = GetCaseRecord(node.node);
    if (!rec) continue;  // unloaded since it was collected
    float own = static_cast<float>(static_cast<uint16_t>(rec->importance));
    node.actual = own + SumLinkedImportance(node.node);
  }

  if (g_graphNodes.count == 0) return;
  int32_t* counts = g_graphNodes.nodes[0].statusCounts;
  std::fill_n(counts, 4, 0);
  for (int i = 0; i < g_graphNodes.count; ++i) {
    int32_t status = g_graphNodes.nodes[i].status;
    if (status >= 0 && status <= 3) ++counts[status];
  }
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
// only where they fit whole in data memory.
void VmGraphQuery() {
  const VmInstruction& in = *g_vmCurrentInstruction;
  if (in.kind1 != VM_KIND_REGISTER || in.kind2 != VM_KIND_IMMEDIATE) return;
  // Compared before subtracting: a register may hold any 64-bit value.
  const int64_t n = ReadOperandInt(1, in.kind1, in.size1);
  if (n < kVmArgumentRegisterFirst || n >= kVmArgumentRegisterFirst + kVmArgumentSlots) return;
  CollectNodeGraph(ArgumentSlot(*g_vmCurrentCore, static_cast<int>(n - kVmArgumentRegisterFirst)));

  int32_t count = g_graphNodes.count;
  for (int32_t i = 0; i < count; ++i) {
    int64_t offset;
    if (__builtin_add_overflow(in.value2, int64_t{i} * int64_t{sizeof(GraphNode)}, &offset)) break;
    uint8_t* out = WritableDataRange(offset, sizeof(GraphNode));
    if (!out) break;
    EncodeGraphNode(g_graphNodes.nodes[i], out);
  }

  if (in.extraKind == VM_KIND_DATA) {
    int64_t last;
    if (__builtin_add_overflow(in.extraValue, int64_t{7}, &last) || last > int64_t{g_vmMemory.dataLimit}) return;
    if (uint8_t* out = WritableDataRange(in.extraValue, 8)) coding::PutU64(out, static_cast<uint64_t>(int64_t{count}));
  } else if (in.extraKind == VM_KIND_REGISTER) {
    if (in.extraValue >= 0 && in.extraValue < kVmNoRegisterFirst)
      WriteRegisterInt(static_cast<uint32_t>(in.extraValue), count);
  }
}
