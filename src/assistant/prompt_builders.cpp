// The three prompts a centred conversation sends before its question: the
// problem's elements and nodes, the case's collected nodes, the board's
// cases. Each is rebuilt from the workspace as it is now; a centre that no
// longer names a loaded problem or board yields an empty prompt, and a
// reference without a loaded case describes nothing.
#include <string>

#include "assistant/assistant_window.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/related_nodes.h"

namespace {

// ---- attribute sentences ---------------------------------------------------

const char* Caption(int value, std::initializer_list<std::pair<int, const char*>> rows) {
  // This is a linear lookup. An unlisted value yields "", so its label stands with no caption.
  for (const auto& [v, caption] : rows)
    if (v == value) return caption;
  return "";
}

// Writes five label and caption pairs in a fixed order; each caption carries its own "。".
void AppendAttributes(std::string& out, const CaseRecord& rec) {
  out += "类型是";
  out += Caption(rec.nodeType, {{0, "无。"}, {101, "物。"}, {103, "人。"}, {106, "事件。"}, {110, "任务。"}});
  out += "重要性是";
  out += Caption(rec.importance, {{0, "普通。"}, {1, "需要注意。"}, {2, "引起关注。"}, {3, "重要。"}, {4, "要命。"}});
  out += "难度是";
  out += Caption(rec.difficulty, {{0, "容易。"}, {1, "困难。"}, {2, "无法完成。"}});
  out += "认知程度";
  out += Caption(rec.cognition, {{0, "未知。"}, {1, "了解。"}, {2, "存疑。"}});
  out += "状态是";
  out += Caption(rec.status, {{0, "灰色。"}, {1, "绿色。"}, {2, "红色。"}, {3, "黄色。"}});
}

std::string_view Title(const CaseRecord& rec) { return FieldText(rec.title, sizeof rec.title); }

// "\n与【title】<relation>的节点包括：" and the titles of the case's link
// targets, then "。\n".
void AppendLinkedTitles(std::string& out, const NodeRef& node, const CaseRecord& rec, const char* relation) {
  out += "\n与【";
  out += Title(rec);
  out += "】";
  out += relation;
  out += "的节点包括：";
  NodeRef targets[kLinkSlots];
  // Targets without a record are skipped. `first` is cleared only after a title is written, so no
  // stray separator appears.
  const int n = ReadLinkTargets(node, targets);
  bool first = true;
  for (int i = 0; i < n; ++i) {
    const CaseRecord* target = GetCaseRecord(targets[i]);
    if (!target) continue;
    if (!first) out += "，";
    out += Title(*target);
    first = false;
  }
  out += "。\n";
}

void AppendCount(std::string& out, int n) {
  out += "这里列出";
  out += std::to_string(n);
  out += "个节点，分别是：";
}

// The prompt goes into the slot's fixed-size prompt field.
void Store(int index, const std::string& prompt) {
  AssistantSlot& slot = g_assistantSlots[index];
  GbkCopyToField(slot.prompt, sizeof slot.prompt, prompt);
}

}  // namespace

// ---- the problem prompt ------------------------------------------------------

void CAssistantWindow::BuildProblemPrompt(int index) {
  std::string out;
  const ProblemRecord* problem = GetProblemRecord(sessions_[index].centre.frame);
  // A missing problem stores an empty prompt, which replaces the previous one.
  if (!problem) return Store(index, out);
  out += "这里给出的问题是:";
  out += FieldText(problem->name, sizeof problem->name);
  out += "。";
  // The count is clamped to the range 0 to kElementNodes. For example, -3 becomes 0. Elements that
  // clamp to 0 are left out of both the list and the details.
  auto nodeCount = [](const ProblemElement& e) {
    return e.nodeCount < 0 ? 0 : e.nodeCount > kElementNodes ? kElementNodes : e.nodeCount;
  };
  out += "该问题包括以下要素:";
  bool first = true;
  for (const ProblemElement& element : problem->elements) {
    if (nodeCount(element) == 0) continue;
    if (!first) out += ",";
    out += FieldText(element.name, sizeof element.name);
    first = false;
  }
  out += "。";
  for (const ProblemElement& element : problem->elements) {
    const int n = nodeCount(element);
    if (n == 0) continue;
    out += "要素【";
    out += FieldText(element.name, sizeof element.name);
    out += "】包含";
    // The stated count is the clamped one, even when some of its references have no record and are
    // skipped below.
    out += std::to_string(n);
    out += "个节点：";
    for (int i = 0; i < n; ++i) {
      const CaseRecord* rec = GetCaseRecord(element.nodeRefs[i]);
      if (!rec) continue;
      out += "节点【";
      out += Title(*rec);
      out += "】的基本属性：";
      AppendAttributes(out, *rec);
    }
  }
  out += "以上是提交给你的信息。";
  Store(index, out);
}

// ---- the case prompt ---------------------------------------------------------

void CAssistantWindow::BuildCasePrompt(int index) {
  const AssistantSession& session = sessions_[index];
  std::string out;
  // The list of names comes from the session's collected nodes. The details that follow skip any
  // node without a record.
  AppendCount(out, session.nodeCount);
  for (int i = 0; i < session.nodeCount; ++i) {
    if (i > 0) out += "，";
    out += FieldText(session.nodes[i].name, sizeof session.nodes[i].name);
  }
  out += "。\n以下是所有节点详细信息：\n";
  for (int i = 0; i < session.nodeCount; ++i) {
    const NodeRef& node = session.nodes[i].node;
    const CaseRecord* rec = GetCaseRecord(node);
    if (!rec) continue;
    out += "节点【";
    out += Title(*rec);
    out += "】基本属性：";
    AppendAttributes(out, *rec);
    // Case nodes use "有关系"; board nodes use "有关联".
    AppendLinkedTitles(out, node, *rec, "有关系");
  }
  out += "以上是提交给你的信息。";
  Store(index, out);
}

// ---- the whiteboard prompt ---------------------------------------------------

void CAssistantWindow::BuildBoardPrompt(int index) {
  std::string out;
  const int board = sessions_[index].centre.board;
  const BoardRecord* rec = GetBoardRecord(0, board);
  if (!rec) return Store(index, out);
  // caseCount is clamped to kCaseSlots, so no more than kCaseSlots cases are visited.
  const int n = rec->caseCount > static_cast<uint32_t>(kCaseSlots) ? kCaseSlots : static_cast<int>(rec->caseCount);
  // The stated count is n, which includes any slots that have no record and are skipped below.
  AppendCount(out, n);
  bool first = true;
  for (int i = 0; i < n; ++i) {
    // A board's cases are addressed as NodeRef{0, 0, board, i}.
    const CaseRecord* c = GetCaseRecord(NodeRef{0, 0, board, i});
    if (!c) continue;
    if (!first) out += "，";
    out += Title(*c);
    first = false;
  }
  out += "。\n以下是所有节点详细信息：\n";
  for (int i = 0; i < n; ++i) {
    const NodeRef node{0, 0, board, i};
    const CaseRecord* c = GetCaseRecord(node);
    if (!c) continue;
    out += "节点【";
    out += Title(*c);
    out += "】基本属性：";
    AppendAttributes(out, *c);
    AppendLinkedTitles(out, node, *c, "有关联");
  }
  out += "以上是提交给你的信息。";
  Store(index, out);
}
