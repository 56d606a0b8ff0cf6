/*
 * Checks the analysis a case session builds when it is created. NewSession with kNewCaseSession
 * walks the linked case records outward from a centre case and gives each node an actual
 * importance from its own value and the links back to it. It then picks key nodes at 3 or more,
 * counts persons, objects and statuses, and fills the report table from those nodes. Tests lay out
 * cases with the fixture's Add and Link and read the result through Session.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "conversation_fixture.h"
#include "assistant/report_table.h"
#include "platform/gbk.h"

namespace {

using assistanttest::Conversations;
using analysistest::Case;

TEST_F(Conversations, ActualImportanceFollowsTheLinkBack) {
  // A (2) links B (4, close back), C (2, loose back) and D (4, no link back).
  CaseRecord& a = Add(Case(0), 2, NODE_EVENT, STATUS_GOOD, "A");
  CaseRecord& b = Add(Case(1), 4, NODE_PERSON, STATUS_SERIOUS, "B");
  CaseRecord& c = Add(Case(2), 2, NODE_OBJECT, 7, "C");
  Add(Case(3), 4, NODE_EVENT, STATUS_GOOD, "D");
  Link(a, Case(1));
  Link(a, Case(2));
  Link(a, Case(3));
  Link(b, Case(0), 1);
  Link(c, Case(0), 0);
  ASSERT_EQ(window->NewSession(kNewCaseSession, "A", "", Case(0)), 0);
  const AssistantSession& s = window->Session(0);
  ASSERT_EQ(s.nodeCount, 4);
  // A is its own 2, plus B's 4 × 0.5 for B's close link back, plus C's 2 × 0.1 for C's loose one.
  // D adds nothing, having no link back: 2 + 2 + 0.2 = 4.2.
  EXPECT_FLOAT_EQ(s.nodes[0].actual, 4.2f);
  EXPECT_FLOAT_EQ(s.nodes[1].actual, 4.2f);  // A's own link to B is loose: 2 x 0.1
  EXPECT_EQ(s.keyCount, 3);                  // A (4.2), B (4), D (4); C is 2 + 0.2
  EXPECT_EQ(s.keyNodes[0], 0);
  EXPECT_EQ(s.keyNodes[1], 1);
  EXPECT_EQ(s.keyNodes[2], 3);
  EXPECT_EQ(s.personCount, 1);
  EXPECT_EQ(s.objectCount, 1);
  EXPECT_EQ(s.objects[0], 2);
  // Good counts A and D. The counts are compared as floats.
  EXPECT_FLOAT_EQ(s.statusCounts[STATUS_GOOD], 2);
  EXPECT_FLOAT_EQ(s.statusCounts[STATUS_SERIOUS], 1);
  EXPECT_FLOAT_EQ(s.statusCounts[STATUS_NONE], 0);  // 7 counts nowhere

  const ReportTable& t = s.table;
  // One heading row plus the four nodes.
  EXPECT_EQ(t.rowCount, 5);
  EXPECT_STREQ(t.cell[0][3], "完成状态");
  EXPECT_STREQ(t.cell[1][1], "4.2");
  EXPECT_STREQ(t.cell[1][5], "B");  // A's linked persons
  EXPECT_STREQ(t.cell[2][2], "——");
  EXPECT_STREQ(t.cell[2][4], "——");
  EXPECT_STREQ(t.cell[3][3], "");  // status 7 has no caption
  EXPECT_EQ(t.rowClass[0], 0);
  // The row class follows RowClassOf, with row 0 being the heading: A at 4.2 is class 3, and C at
  // 2.2 is class 0.
  EXPECT_EQ(t.rowClass[1], 3);
  EXPECT_EQ(t.rowClass[3], 0);
  int sum = 0;
  for (int w : t.columnWidth) {
    EXPECT_GT(w, 30);
    sum += w;
  }
  // The table is exactly as wide as its columns together and as tall as its rows at rowHeight
  // each.
  EXPECT_EQ(t.tableWidth, sum);
  EXPECT_EQ(t.tableHeight, 5 * t.rowHeight);
}

TEST_F(Conversations, RowClassBounds) {
  // Below 3 gives class 0, 3 up to below 5 gives 3, and 5 or more gives 5, with each bound
  // included in the higher class.
  for (auto [actual, cls] : {std::pair{2.9f, 0}, {3.0f, 3}, {4.99f, 3}, {5.0f, 5}, {9.0f, 5}})
    EXPECT_EQ(RowClassOf(actual), cls) << actual;
}

TEST_F(Conversations, KeyNodeAtExactlyThree) {
  // Importance 2 + 1.0 (b: 2, close back) is key; 2 + 0.9 (d: 9, loose back) is not.
  CaseRecord& a = Add(Case(0), 2);
  CaseRecord& b = Add(Case(1), 2);
  Link(a, Case(1));
  Link(b, Case(0), 1);
  // The second argument puts c and d on another board, so their session collects nothing from a
  // and b.
  CaseRecord& c = Add(Case(2, 1), 2);
  CaseRecord& d = Add(Case(3, 1), 9);
  Link(c, Case(3, 1));
  Link(d, Case(2, 1), 0);
  window->NewSession(kNewCaseSession, "a", "", Case(0));
  window->NewSession(kNewCaseSession, "c", "", Case(2, 1));
  EXPECT_FLOAT_EQ(window->Session(0).nodes[0].actual, 3.0f);
  EXPECT_EQ(window->Session(0).keyNodes[0], 0);
  EXPECT_FLOAT_EQ(window->Session(1).nodes[0].actual, 2.9f);
  EXPECT_EQ(window->Session(1).keyCount, 1);  // only d (9)
  EXPECT_EQ(window->Session(1).keyNodes[0], 1);
}

TEST_F(Conversations, WalkStopsAtAHundredAndNamesAreCut) {
  // A chain of 150 cases over two boards.
  for (int i = 0; i < 150; ++i) {
    std::string title = "节点" + std::to_string(i);
    while (title.size() < 60) title += "长";
    // Case(i % 100, i / 100) puts i = 0..99 on board 0 and i = 100..149 on board 1.
    Add(Case(i % 100, i / 100), 0, NODE_EVENT, STATUS_NONE, title.c_str());
  }
  for (int i = 0; i + 1 < 150; ++i)
    Link(*GetCaseRecord(Case(i % 100, i / 100)), Case((i + 1) % 100, (i + 1) / 100));
  ASSERT_EQ(window->NewSession(kNewCaseSession, "n", "", Case(0)), 0);
  const AssistantSession& s = window->Session(0);
  // The walk stops at 100 nodes, so case 0 of board 1 (i = 100) is never reached.
  EXPECT_EQ(s.nodeCount, 100);
  EXPECT_EQ(s.table.rowCount, 101);
  for (int i = 0; i < s.nodeCount; ++i) {
    const std::string name = s.nodes[i].name;
    ASSERT_LE(name.size(), 39u);
    // A cut name ends on a whole character: GbkCutLength keeps its full length, so no lone lead
    // byte is left at the end.
    EXPECT_EQ(GbkCutLength(name, name.size()), name.size()) << i;
    const std::string cell = s.table.cell[i + 1][0];
    EXPECT_EQ(cell, name);
  }
  // The last case collected, 99 on board 0, is found at 0. The first case past the limit gives -1.
  EXPECT_EQ(window->HasCollectedNode(0, 0, 0, 99), 0);
  EXPECT_EQ(window->HasCollectedNode(0, 0, 1, 0), -1);
}

}  // namespace
