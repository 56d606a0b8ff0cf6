/*
 * Tests the prompt text built for problem, case and board sessions from the fixture's global
 * tables: problem records, frame 0's boards and the case grid. Prompts adds helpers that place
 * zero-filled records in those tables. Each test compares whole prompt strings, then deletes the
 * source and calls Rebuild to check what is left. A last test checks that an oversized prompt ends
 * on a whole GBK character.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "conversation_fixture.h"
#include "platform/gbk.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"

namespace {

using assistanttest::Conversations;
using analysistest::Case;

class Prompts : public Conversations {
 protected:
  // The table takes ownership of the zero-filled record; the returned reference lasts until that
  // slot is reset or replaced.
  ProblemRecord& AddProblem(int index, const char* name) {
    auto rec = std::make_unique<ProblemRecord>();
    std::memset(rec.get(), 0, sizeof(ProblemRecord));
    std::strcpy(rec->name, name);
    ProblemRecord& ref = *rec;
    g_problemTable.records[index] = std::move(rec);
    return ref;
  }
  // Appends the node at nodeCount and counts it; the element's name is written again on each call.
  static void AddNode(ProblemElement& element, const char* name, const NodeRef& node) {
    std::strcpy(element.name, name);
    element.nodeRefs[element.nodeCount++] = node;
  }
  // Stores the board at the given index in frame 0 with only its case count set.
  BoardRecord& AddBoard(int board, uint32_t cases) {
    auto rec = std::make_unique<BoardRecord>();
    std::memset(rec.get(), 0, sizeof(BoardRecord));
    rec->caseCount = cases;
    BoardRecord& ref = *rec;
    g_frameTable[0].boards[board] = std::move(rec);
    return ref;
  }
  static std::string Prompt(int index) { return g_assistantSlots[index].prompt; }
};

// The attribute text expected for an event case added with level 0 and STATUS_NONE, with
// difficulty and cognition left unset.
const char* const kPlain = "类型是事件。重要性是普通。难度是容易。认知程度未知。状态是灰色。";

// Element 0 has no nodes and is left out of the list. Element 2 counts all three nodes but
// describes only the two cases that exist. Type 102 has no caption, so its type sentence runs
// straight into the next one.
TEST_F(Prompts, ProblemListsOnlyElementsWithNodes) {
  CaseRecord& a = Add(Case(0), 3, NODE_PERSON, STATUS_GOOD, "甲");
  a.difficulty = 1;
  a.cognition = 2;
  Add(Case(1), 0, 102, STATUS_NONE, "乙");  // a type without a caption
  Add(Case(2), 0, NODE_EVENT, STATUS_NONE, "丙");
  ProblemRecord& p = AddProblem(3, "问题");
  AddNode(p.elements[1], "人员", Case(0));
  AddNode(p.elements[2], "物品", Case(1));
  AddNode(p.elements[2], "物品", Case(2));
  AddNode(p.elements[2], "物品", Case(9));  // no such case: counted, not described
  // The second field of the centre picks the problem record, here 3; the last two fields are -1.
  ASSERT_EQ(window->NewSession(kNewProblemSession, "问题", "", NodeRef{0, 3, -1, -1}), 0);
  EXPECT_EQ(Prompt(0),
            std::string("这里给出的问题是:问题。该问题包括以下要素:人员,物品。"
                        "要素【人员】包含1个节点：节点【甲】的基本属性：类型是人。重要性是重要。难度是困难。"
                        "认知程度存疑。状态是绿色。"
                        "要素【物品】包含3个节点：节点【乙】的基本属性：类型是重要性是普通。难度是容易。"
                        "认知程度未知。状态是灰色。节点【丙】的基本属性：") +
                kPlain + "以上是提交给你的信息。");

  // A problem with no elements gives an empty list between the colon and the full stop.
  AddProblem(4, "空");
  window->NewSession(kNewProblemSession, "空", "", NodeRef{0, 4, -1, -1});
  EXPECT_EQ(Prompt(1), "这里给出的问题是:空。该问题包括以下要素:。以上是提交给你的信息。");

  // A problem deleted since: the rebuilt prompt is empty.
  g_problemTable.records[3].reset();
  // Rebuilding after record 3 is reset leaves an empty prompt, not the old text.
  window->Rebuild(0);
  EXPECT_EQ(Prompt(0), "");
}

// The case session collects the centre and its loaded links, so the link to Case(5, 1) adds no
// name. The board session lists the same two cases, differing only in the relation word.
TEST_F(Prompts, CaseAndBoardPrompts) {
  CaseRecord& a = Add(Case(0, 1), 0, NODE_EVENT, STATUS_NONE, "甲");
  CaseRecord& b = Add(Case(1, 1), 0, NODE_EVENT, STATUS_NONE, "乙");
  Link(a, Case(1, 1), 1);
  Link(a, Case(5, 1));  // not loaded: not named
  Link(b, Case(0, 1));
  AddBoard(1, 2);
  ASSERT_EQ(window->NewSession(kNewCaseSession, "甲", "", Case(0, 1)), 0);
  const std::string details = std::string("节点【甲】基本属性：") + kPlain + "\n与【甲】有关系的节点包括：乙。\n" +
                              "节点【乙】基本属性：" + kPlain + "\n与【乙】有关系的节点包括：甲。\n";
  EXPECT_EQ(Prompt(0), "这里列出2个节点，分别是：甲，乙。\n以下是所有节点详细信息：\n" + details +
                           "以上是提交给你的信息。");

  ASSERT_EQ(window->NewSession(kNewBoardSession, "板", "", NodeRef{0, 0, 1, -1}), 1);
  std::string board = details;
  // Six is the byte length of the three GBK characters being replaced, so each replace swaps
  // exactly that word.
  for (size_t at; (at = board.find("有关系")) != std::string::npos;) board.replace(at, 6, "有关联");
  EXPECT_EQ(Prompt(1), "这里列出2个节点，分别是：甲，乙。\n以下是所有节点详细信息：\n" + board +
                           "以上是提交给你的信息。");

  // A board with zero cases still gives the fixed frame with a count of 0.
  AddBoard(2, 0);
  window->NewSession(kNewBoardSession, "空", "", NodeRef{0, 0, 2, -1});
  EXPECT_EQ(Prompt(2), "这里列出0个节点，分别是：。\n以下是所有节点详细信息：\n以上是提交给你的信息。");

  // The centre case deleted since: nothing is collected, nothing described.
  g_caseGrid.Clear();
  // With the grid cleared, Rebuild collects no nodes at all.
  window->Rebuild(0);
  EXPECT_EQ(window->Session(0).nodeCount, 0);
  EXPECT_EQ(Prompt(0), "这里列出0个节点，分别是：。\n以下是所有节点详细信息：\n以上是提交给你的信息。");
}

TEST_F(Prompts, LongPromptIsCutOnACharacterBoundary) {
  std::string title = "x";
  while (title.size() + 2 < 160) title += "中";
  // The loop adds two-byte characters while size + 2 < 160, so the title ends at 159 bytes: "x"
  // and 79 characters.
  Add(Case(0), 0, NODE_EVENT, STATUS_NONE, title.c_str());
  ProblemRecord& p = AddProblem(0, "大");
  for (ProblemElement& e : p.elements)
    for (int i = 0; i < kElementNodes; ++i) AddNode(e, "要素", Case(0));
  // Every element holds kElementNodes references to the long-titled case, so the prompt overruns
  // its limit.
  window->NewSession(kNewProblemSession, "大", "", NodeRef{0, 0, -1, -1});
  const std::string prompt = Prompt(0);
  // The cut prompt must land at 65533 or 65534 bytes and end on a whole character, which
  // GbkCutLength returning the full size confirms.
  EXPECT_GE(prompt.size(), 65533u);
  EXPECT_LE(prompt.size(), 65534u);
  EXPECT_EQ(GbkCutLength(prompt, prompt.size()), prompt.size());
}

}  // namespace
