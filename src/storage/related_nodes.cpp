/*
 * Answers questions about the links between loaded cases: how many links a record has, which cases
 * it links to, how close a link is, and how much importance a case gains from cases that link back
 * to it. WalkRelatedCases visits every case reachable from a root, depth-first, keeping its stack
 * in the caller's RelatedWalk rather than on the call stack. It marks each case it takes with one
 * bit per grid location, and the next walk clears exactly those bits. Every lookup goes through
 * GetCaseRecord, so a reference with no loaded record counts as absent.
 */
#include "storage/related_nodes.h"

#include <algorithm>

#include "storage/case_grid.h"

namespace {

// One bit per frame, board and slot combination. This sizes the walk's bit set.
constexpr size_t kGridCells = static_cast<size_t>(CaseGrid::kFrames) * CaseGrid::kBoards * CaseGrid::kSlots;

// Turns a location into its row-major cell index, for example (frame * kBoards + board) * kSlots +
// slot. Out-of-range locations give false and leave *i unset.
bool GridIndex(int32_t frame, int32_t board, int32_t slot, size_t* i) {
  if (!CaseGrid::InRange(frame, board, slot)) return false;
  *i = (static_cast<size_t>(frame) * CaseGrid::kBoards + board) * CaseGrid::kSlots + slot;
  return true;
}

// Clears only the bits the last walk set; the work of that.
uint64_t ClearCollected(RelatedWalk& walk) {
  // The bit set is allocated on the first walk only. The +1 covers a cell count that is not a
  // multiple of 64.
  if (walk.collected.empty()) walk.collected.resize(kGridCells / 64 + 1);
  // Zeroing the whole word is enough, because only marked cells ever have their bits set. Cell
  // 130, for example, lives in word 2 at bit 2.
  for (uint32_t i : walk.marked) walk.collected[i / 64] = 0;
  uint64_t work = walk.marked.size();
  walk.marked.clear();
  return work;
}

void MarkCollected(RelatedWalk& walk, size_t i) {
  walk.collected[i / 64] |= uint64_t{1} << (i % 64);
  walk.marked.push_back(static_cast<uint32_t>(i));
}

// Absent or out-of-range cases are refused before the sink sees them. A case the sink refuses
// stays unmarked, so another link can lead to it and offer it again.
bool Take(RelatedWalk& walk, const NodeRef& ref, RelatedSink sink, void* context) {
  const CaseRecord* rec = GetCaseRecord(ref);
  size_t index;
  if (!rec || !GridIndex(ref.frame, ref.board, ref.slot, &index)) return false;
  if (!sink(context, ref, *rec)) return false;
  MarkCollected(walk, index);
  return true;
}

// Appends this case's link targets to the shared targets array as a new stack level. The array
// first grows by kLinkSlots so ReadLinkTargets has room, then shrinks to the real count. A case
// with no links still pushes an empty level, which the walk pops on its next turn.
size_t PushLevel(RelatedWalk& walk, const NodeRef& from) {
  RelatedWalk::Level level;
  level.first = walk.targets.size();
  walk.targets.resize(level.first + kLinkSlots);
  level.count = static_cast<size_t>(ReadLinkTargets(from, &walk.targets[level.first]));
  walk.targets.resize(level.first + level.count);
  walk.levels.push_back(level);
  return level.count;
}

}  // namespace

int LinkCountOf(const CaseRecord& record) {
  // The stored count is clamped so that a damaged linkCount never reads past the 70 target slots.
  return static_cast<int>(std::min<uint32_t>(record.linkCount, kLinkSlots));
}

int ReadLinkTargets(const NodeRef& node, NodeRef* out) {
  const CaseRecord* rec = GetCaseRecord(node);
  if (!rec) return 0;
  const int n = LinkCountOf(*rec);
  std::copy_n(rec->links.targets, n, out);
  return n;
}

int32_t GetLinkCloseness(const NodeRef& target, const NodeRef& owner) {
  const CaseRecord* rec = GetCaseRecord(owner);
  if (!rec) return -1;
  const int n = LinkCountOf(*rec);
  for (int i = 0; i < n; ++i)
    if (SameCase(rec->links.targets[i], target)) return rec->links.attributes[i].closeness;
  return -1;
}

float LinkedImportanceTerm(const NodeRef& node, const NodeRef& linked, uint64_t* work) {
  const CaseRecord* rec = GetCaseRecord(linked);
  if (!rec) return 0.0f;
  const int n = LinkCountOf(*rec);
  const NodeRef* targets = rec->links.targets;
  for (int i = 0; i < n; ++i) {
    // The slot differs most often: compared first.
    if (targets[i].slot != node.slot || targets[i].board != node.board || targets[i].frame != node.frame) continue;
    // Counts the entries examined up to and including the match: a match at index 2 adds 3.
    if (work) *work += static_cast<uint64_t>(i) + 1;
    const double m = static_cast<uint16_t>(rec->importance);
    // With importance 200, a close link back (closeness not 0) gives 100 and a loose one gives 20.
    const double factor = rec->links.attributes[i].closeness != 0 ? 0.5 : 0.1;
    return static_cast<float>(m * factor);
  }
  // No link back: all n entries were examined.
  if (work) *work += static_cast<uint64_t>(n);
  return 0.0f;
}

float SumLinkedImportance(const NodeRef& node, uint64_t* work) {
  const CaseRecord* rec = GetCaseRecord(node);
  if (!rec) return 0.0f;
  float sum = 0.0f;
  const int n = LinkCountOf(*rec);
  for (int i = 0; i < n; ++i) sum += LinkedImportanceTerm(node, rec->links.targets[i], work);
  return sum;
}

float ActualImportance(const NodeRef& node, uint64_t* work) {
  const CaseRecord* rec = GetCaseRecord(node);
  if (!rec) return 0.0f;
  const float own = static_cast<float>(static_cast<uint16_t>(rec->importance));
  return own + SumLinkedImportance(node, work);
}

int ReadLinkedPersons(const NodeRef& node, NodeRef* out) {
  NodeRef targets[kLinkSlots];
  const int n = ReadLinkTargets(node, targets);
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const CaseRecord* rec = GetCaseRecord(targets[i]);
    // Targets that are absent are dropped, so count can be less than n.
    if (rec && rec->nodeType == NODE_PERSON) out[count++] = targets[i];
  }
  return count;
}

bool RelatedWalkHas(const RelatedWalk& walk, int32_t frame, int32_t board, int32_t slot) {
  size_t i;
  if (walk.collected.empty() || !GridIndex(frame, board, slot, &i)) return false;
  return (walk.collected[i / 64] >> (i % 64)) & 1;
}

uint64_t WalkRelatedCases(RelatedWalk& walk, const NodeRef& root, int capacity, RelatedSink sink,
                          void* context) {
  // The +1 counts the root.
  uint64_t work = ClearCollected(walk) + 1;
  walk.targets.clear();
  walk.levels.clear();
  int taken = 0;
  // A capacity of 0 or less, or a refused root, ends the walk with nothing taken.
  if (capacity <= 0 || !Take(walk, root, sink, context)) return work;
  ++taken;
  work += PushLevel(walk, root);
  while (!walk.levels.empty()) {
    RelatedWalk::Level& level = walk.levels.back();
    // This level is exhausted. Dropping its targets returns the array to what the parent level
    // owns.
    if (level.next == level.count) {
      walk.targets.resize(level.first);
      walk.levels.pop_back();
      continue;
    }
    // The index moves on before PushLevel runs, because PushLevel's push_back can move the levels
    // vector and leave `level` dangling.
    const NodeRef target = walk.targets[level.first + level.next++];
    if (RelatedWalkHas(walk, target.frame, target.board, target.slot)) continue;
    // The capacity check comes after the collected test. A case already taken never ends the walk;
    // only the next new case past the limit does.
    if (taken >= capacity) break;  // a full table ends the walk
    if (!Take(walk, target, sink, context)) continue;
    ++taken;
    work += PushLevel(walk, target);
  }
  return work;
}
