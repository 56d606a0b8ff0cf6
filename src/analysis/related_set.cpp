/*
 * Fills an assessment report's node table from a link walk, from a problem's element lists or from
 * one board's slots, each entry going through Append, which stops once kReportNodes entries are
 * held. The derived passes then read nodeCount and nodes to fill key-node indices, status counts
 * and person and object index lists. ClearNodes resets the counts and node table, so it belongs
 * before a fresh collection.
 */
#include "analysis/related_set.h"

#include <cstring>

#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"

namespace {

bool Append(AssessmentReport& report, const NodeRef& node, const CaseRecord& rec) {
  if (report.nodeCount >= kReportNodes) return false;
  RelatedNode& n = report.nodes[report.nodeCount++];
  std::memset(&n, 0, sizeof n);
  n.node = node;
  // Copies sizeof attributes bytes of the record starting at its nodeType field.
  std::memcpy(n.attributes, reinterpret_cast<const uint8_t*>(&rec) + offsetof(CaseRecord, nodeType),
              sizeof n.attributes);
  n.status = rec.status;
  return true;
}

bool Sink(void* context, const NodeRef& node, const CaseRecord& rec) {
  return Append(*static_cast<AssessmentReport*>(context), node, rec);
}

// Appends a listed (not walked) case: skipped when collected already or not
// loaded; false once the table is full.
bool AppendListed(AssessmentReport& report, const NodeRef& node) {
  // HasNode returns 0 when the case is already held, so that case is skipped; skipped cases still
  // return true so collection goes on.
  if (HasNode(report, node) == 0) return true;
  const CaseRecord* rec = GetCaseRecord(node);
  if (!rec) return true;
  return Append(report, node, *rec);
}

}  // namespace

void ClearNodes(AssessmentReport& report) {
  std::memset(report.nodes, 0, sizeof report.nodes);
  report.nodeCount = 0;
  report.keyCount = report.personCount = report.objectCount = 0;
  for (float& c : report.statusCounts) c = 0;
}

int CollectNodes(AssessmentReport& report, RelatedWalk& walk, const NodeRef& root) {
  // Every walked case goes through Sink into Append; the result is always 0.
  WalkRelatedCases(walk, root, kReportNodes, &Sink, &report);
  return 0;
}

int CollectProblemNodes(AssessmentReport& report, int problem) {
  const ProblemRecord* rec = GetProblemRecord(problem);
  if (!rec) return 0;
  for (const ProblemElement& element : rec->elements) {
    // The node count is clamped to 0..kElementNodes.
    const int n = element.nodeCount < 0 ? 0 : element.nodeCount > kElementNodes ? kElementNodes : element.nodeCount;
    for (int i = 0; i < n; ++i)
      if (!AppendListed(report, element.nodeRefs[i])) return 0;  // a full table ends the collection
  }
  return 0;
}

int CollectBoardNodes(AssessmentReport& report, int board) {
  const BoardRecord* rec = GetBoardRecord(0, board);
  if (!rec) return -1;
  // The case count is capped at kCaseSlots.
  const int n = rec->caseCount > static_cast<uint32_t>(kCaseSlots) ? kCaseSlots : static_cast<int>(rec->caseCount);
  for (int i = 0; i < n; ++i)
    if (!AppendListed(report, NodeRef{0, 0, board, i})) break;
  return 0;
}

int HasNode(const AssessmentReport& report, const NodeRef& node) {
  for (int i = 0; i < report.nodeCount; ++i)
    if (SameCase(report.nodes[i].node, node)) return 0;
  return -1;
}

void ComputeActualImportance(AssessmentReport& report) {
  report.keyCount = 0;
  for (int i = 0; i < report.nodeCount; ++i) {
    RelatedNode& n = report.nodes[i];
    // A case gone since collection weighs nothing.
    n.actual = ActualImportance(n.node);
    // A node is key when its stored importance or its current actual importance is 3 or more.
    if (n.Importance() >= 3 || n.actual >= 3.0f) report.keyNodes[report.keyCount++] = i;
  }
}

void CountStatuses(AssessmentReport& report) {
  for (float& c : report.statusCounts) c = 0;
  for (int i = 0; i < report.nodeCount; ++i) {
    const CaseRecord* rec = GetCaseRecord(report.nodes[i].node);
    // Statuses above 3 are not counted.
    if (rec && rec->status <= 3) report.statusCounts[rec->status] += 1;
  }
}

namespace {

int CollectType(const AssessmentReport& report, int16_t type, int32_t* out) {
  int count = 0;
  for (int i = 0; i < report.nodeCount; ++i) {
    const CaseRecord* rec = GetCaseRecord(report.nodes[i].node);
    // Stores indices into report.nodes, not the references themselves.
    if (rec && rec->nodeType == type) out[count++] = i;
  }
  return count;
}

}  // namespace

void CollectPersons(AssessmentReport& report) {
  report.personCount = CollectType(report, NODE_PERSON, report.persons);
}

void CollectObjects(AssessmentReport& report) {
  report.objectCount = CollectType(report, NODE_OBJECT, report.objects);
}
