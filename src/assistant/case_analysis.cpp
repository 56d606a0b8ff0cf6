// The analysis of a case conversation: the cases reachable from its centre
// (the related-nodes walk), their actual importance and key nodes, status
// counts, persons and objects.
#include <cstring>

#include "assistant/assistant_window.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/related_nodes.h"

namespace {

bool AppendNode(void* context, const NodeRef& node, const CaseRecord& rec) {
  auto& session = *static_cast<AssistantSession*>(context);
  if (session.nodeCount >= kReportNodes) return false;
  RelatedNode& n = session.nodes[session.nodeCount++];
  std::memset(&n, 0, sizeof n);
  n.node = node;
  std::memcpy(n.attributes, reinterpret_cast<const uint8_t*>(&rec) + offsetof(CaseRecord, nodeType),
              sizeof n.attributes);
  n.status = rec.status;
  // A title holds up to 159 bytes; the name keeps what fits whole.
  GbkCopyToField(n.name, sizeof n.name, FieldText(rec.title, sizeof rec.title));
  return true;
}

int ListByType(const AssistantSession& session, int16_t type, int32_t* out) {
  int count = 0;
  for (int i = 0; i < session.nodeCount; ++i) {
    const CaseRecord* rec = GetCaseRecord(session.nodes[i].node);
    if (rec && rec->nodeType == type) out[count++] = i;
  }
  return count;
}

}  // namespace

void CAssistantWindow::CollectCaseNodes(int index, const NodeRef& centre) {
  AssistantSession& session = sessions_[index];
  std::memset(session.nodes, 0, sizeof session.nodes);
  session.nodeCount = 0;
  // A centre that names no loaded case (deleted, or its board not loaded)
  // collects nothing: the prompt and the table come out empty.
  RelatedWalk walk;
  WalkRelatedCases(walk, centre, kReportNodes, &AppendNode, &session);
}

int CAssistantWindow::HasCollectedNode(int index, int32_t frame, int32_t board, int32_t slot) const {
  const AssistantSession& session = sessions_[index];
  for (int i = 0; i < session.nodeCount; ++i)
    if (SameCase(session.nodes[i].node, NodeRef{0, frame, board, slot})) return 0;
  return -1;
}

void CAssistantWindow::ComputeKeyNodes(int index) {
  AssistantSession& session = sessions_[index];
  session.keyCount = 0;
  for (int i = 0; i < session.nodeCount; ++i) {
    RelatedNode& n = session.nodes[i];
    n.actual = ActualImportance(n.node);
    if (n.Importance() > 2 || n.actual >= 3.0f) session.keyNodes[session.keyCount++] = i;
  }
}

void CAssistantWindow::CountStatuses(int index) {
  AssistantSession& session = sessions_[index];
  for (float& c : session.statusCounts) c = 0;
  for (int i = 0; i < session.nodeCount; ++i) {
    const CaseRecord* rec = GetCaseRecord(session.nodes[i].node);
    if (rec && rec->status <= 3) session.statusCounts[rec->status] += 1;
  }
}

void CAssistantWindow::CollectPersons(int index) {
  AssistantSession& session = sessions_[index];
  session.personCount = ListByType(session, NODE_PERSON, session.persons);
}

void CAssistantWindow::CollectObjects(int index) {
  AssistantSession& session = sessions_[index];
  session.objectCount = ListByType(session, NODE_OBJECT, session.objects);
}
