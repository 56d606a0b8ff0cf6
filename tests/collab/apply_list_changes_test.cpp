// Problems, elements and sentries changed by peers: what is stored (read
// back from the files) and which panels are told.
#include "apply_fixture.h"

namespace {

IncomingChange ListEvent(uint32_t code, int32_t index, const char* name = "", int32_t element = 0) {
  IncomingChange change;
  change.event.code = code;
  change.event.where.board = index;
  change.event.where.slot = element;
  std::strcpy(change.event.name, name);
  return change;
}

// The problem and sentry stores as a new start reads them.
void ReloadLists() {
  ClearProblemTable();
  ClearSentryTable();
  ASSERT_EQ(LoadProblems(), kProblemOk);
  ASSERT_EQ(LoadSentries(), kSentryOk);
}

TEST_F(ApplyTest, ProblemsAreMadeFloatedRenamedAndDeleted) {
  RecordCalls();
  ShownPanels panels;
  ASSERT_EQ(g_rightBar->problemCount, 1);
  ASSERT_EQ(ApplyChange(ListEvent(NEW_PROBLEM, 0, "新问题")), kApplyDone);
  const int i = FindProblemByName("新问题");
  ASSERT_EQ(i, 1);
  EXPECT_EQ(g_rightBar->problemCount, 2);
  ASSERT_EQ(ApplyChange(ListEvent(FLOAT_PROBLEM, i)), kApplyDone);
  ASSERT_EQ(ApplyChange(ListEvent(RENAME_PROBLEM, i, "改名")), kApplyDone);
  ASSERT_EQ(ApplyChange(ListEvent(ELEMENT_TEXT, i, "要素三", 3)), kApplyDone);
  ReloadLists();
  const ProblemRecord* p = GetProblemRecord(i);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "改名");
  EXPECT_EQ(+p->floating, 1);
  EXPECT_EQ(+p->labelX, 500);
  EXPECT_EQ(+p->labelY, 100);
  EXPECT_STREQ(p->elements[3].name, "要素三");

  ASSERT_EQ(ApplyChange(ListEvent(UNFLOAT_PROBLEM, i)), kApplyDone);
  ASSERT_EQ(ApplyChange(ListEvent(UNFLOAT_PROBLEM, i)), kApplyDone);  // already down: nothing
  ReloadLists();
  EXPECT_EQ(GetProblemRecord(i)->floating, 0);

  // The bar's selection follows a deleted problem at or before it.
  g_rightBar->selectedProblem = 1;
  g_rightBar->hoverProblem = 1;
  // A field the code does not use may hold anything.
  IncomingChange deleted = ListEvent(DELETE_PROBLEM, 0);
  std::memset(deleted.event.name, 'A', sizeof deleted.event.name);
  ASSERT_EQ(ApplyChange(deleted), kApplyDone);
  ReloadLists();
  EXPECT_EQ(g_problemTable.root.count, 1u);
  EXPECT_STREQ(GetProblemRecord(0)->name, "改名");
  EXPECT_EQ(g_rightBar->problemCount, 1);
  EXPECT_EQ(g_rightBar->selectedProblem, 0);
  EXPECT_EQ(g_rightBar->hoverProblem, -1);
  EXPECT_EQ(+g_workspaceHeader.selectedProblem, 0);
  EXPECT_EQ(calls_, (std::vector<std::string>{"openLabel 1", "showLabel 1", "hideLabel 1", "removeLabel 0"}));
}

TEST_F(ApplyTest, SentriesAreMadeWithTheirDateRenamedAndDeleted) {
  ShownPanels panels;
  ASSERT_EQ(g_rightBar->sentryCount, 1);
  IncomingChange made = ListEvent(NEW_SENTRY, 0, "岗哨甲");
  made.event.key.year = 2024;
  made.event.key.month = 2;
  made.event.key.day = 29;
  made.event.key.hour = 3;     // days before
  made.event.key.minute = 4;   // days after
  ASSERT_EQ(ApplyChange(made), kApplyDone);
  const int i = FindSentryByName("岗哨甲");
  ASSERT_EQ(i, 1);
  ASSERT_EQ(ApplyChange(ListEvent(RENAME_SENTRY, i, "岗哨乙")), kApplyDone);
  ReloadLists();
  const SentryRecord* s = GetSentryRecord(i);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "岗哨乙");
  EXPECT_EQ(+s->date.year, 2024);
  EXPECT_EQ(+s->date.day, 29);
  EXPECT_EQ(+s->daysBefore, 3);
  EXPECT_EQ(+s->daysAfter, 4);
  EXPECT_EQ(g_rightBar->sentryCount, 2);

  // The active sentry follows a deleted one at or before it.
  g_rightBar->activeSentry = 1;
  g_rightBar->hoverSentry = 1;
  ASSERT_EQ(ApplyChange(ListEvent(DELETE_SENTRY, 0)), kApplyDone);
  ReloadLists();
  EXPECT_EQ(g_sentryTable.root.count, 1u);
  EXPECT_STREQ(GetSentryRecord(0)->name, "岗哨乙");
  EXPECT_EQ(g_rightBar->sentryCount, 1);
  EXPECT_EQ(g_rightBar->activeSentry, 0);
  EXPECT_EQ(g_rightBar->hoverSentry, -1);
}

}  // namespace
