// The association walk and value sync, in frame 1: the walk's order and
// depth, the board collection, the visited list's bound, and the copies on
// disk (names and stacked amounts copied, the targets' own values kept).
#include "board/cases/case_links.h"
#include "board/cases/value_sync.h"
#include "case_ops_fixture.h"

namespace {

class ValueSyncTest : public CaseOpsTest {
 protected:
  static NodeRef F1(int slot, int board = 0) { return NodeRef{0, 1, board, slot}; }
  static void Link(const NodeRef& a, const NodeRef& b) { ASSERT_EQ(LinkCases(1, 3, 0, a, b), kLinkOk); }
  static void SetValue(CaseRecord* r, int i, const char* name, int32_t value, int32_t stacked) {
    std::snprintf(r->valueNames[i], 16, "%s", name);
    r->values[i] = value;
    std::memcpy(&r->overlayValues[i], &stacked, sizeof stacked);
    if (r->valueCount <= i) r->valueCount = static_cast<uint16_t>(i + 1);
  }
};

TEST_F(ValueSyncTest, WalkVisitsEachReachableCaseOnceAndSyncsAlongIt) {
  MakeWorkspace(1, 2);
  g_currentFrame = 1;
  const int a = AddCase("甲", 0, kKindCaseObject, 1), b = AddCase("乙", 0, kKindCaseObject, 1),
            c = AddCase("丙", 0, kKindCaseObject, 1), lone = AddCase("独", 0, kKindCaseObject, 1);
  Link(F1(a), F1(b));
  Link(F1(b), F1(a));
  Link(F1(b), F1(c));
  Link(F1(c), F1(b));
  Link(F1(c), F1(a));
  // A link to a case that is not loaded is not followed.
  CaseRecord* ra = GetCaseRecord(F1(a));
  ra->links.targets[ra->linkCount] = NodeRef{0, 1, 0, 40};
  ++ra->linkCount;
  CCaseView* card = Card(a, 0, 1);

  EXPECT_EQ(WalkLinks(*card, F1(a)), 0);
  ASSERT_EQ(card->visited.count, 3);
  EXPECT_TRUE(SameCase(card->visited.entries[0], F1(a)));
  EXPECT_TRUE(SameCase(card->visited.entries[1], F1(b)));
  EXPECT_TRUE(SameCase(card->visited.entries[2], F1(c)));
  EXPECT_EQ(IsVisited(*card, F1(c)), 0);
  EXPECT_EQ(IsVisited(*card, F1(lone)), -1);
  // From B (with A visited) only C is left: depth 2.
  card->visited.count = 1;
  EXPECT_EQ(WalkFrom(*card, F1(a), F1(b)), 2);

  // A has two values; C had three of its own.
  SetValue(ra, 0, "人数", 5, 50);
  SetValue(ra, 1, "费用", 7, 70);
  CaseRecord* rc = GetCaseRecord(F1(c));
  SetValue(rc, 0, "旧", 11, 1);
  SetValue(rc, 1, "旧二", 12, 2);
  SetValue(rc, 2, "旧三", 13, 3);
  WalkLinks(*card, F1(a));
  SyncValuesToLinked(*card);
  const CaseRecord stored = StoredRecord(c, 0, 1);
  EXPECT_EQ(stored.valueCount, 2);
  EXPECT_STREQ(stored.valueNames[1], "费用");
  EXPECT_EQ(stored.values[0], 11);  // its own values stay
  // Past the count nothing is left: an edit of the dropped value that
  // crosses a peer's sync must end the same on every copy.
  EXPECT_EQ(stored.values[2], 0);
  EXPECT_STREQ(stored.valueNames[2], "");
  int32_t stacked = 0;
  std::memcpy(&stacked, &stored.overlayValues[1], sizeof stacked);
  EXPECT_EQ(stacked, 70);
  EXPECT_EQ(StoredRecord(b, 0, 1).valueCount, 2);
  EXPECT_EQ(StoredRecord(lone, 0, 1).valueCount, 0);

  // A case without links: the list holds only itself and nothing is copied.
  CCaseView* loneCard = Card(lone, 0, 1);
  SetValue(GetCaseRecord(F1(lone)), 0, "孤", 1, 1);
  WalkLinks(*loneCard, F1(lone));
  EXPECT_EQ(loneCard->visited.count, 1);
  SyncValuesToLinked(*loneCard);
  EXPECT_STREQ(StoredRecord(a, 0, 1).valueNames[0], "");  // A was never saved with values from lone

  // A root without values copies nothing.
  ra->valueCount = 0;
  WalkLinks(*card, F1(a));
  SyncValuesToLinked(*card);
  EXPECT_EQ(StoredRecord(c, 0, 1).valueCount, 2);
}

TEST_F(ValueSyncTest, BoardCollectionUsesTheCasesOwnFrame) {
  MakeWorkspace(1, 2);
  AddCase("零号", 0, kKindCaseObject, 0);
  g_currentFrame = 1;
  const int a = AddCase("甲", 0, kKindCaseObject, 1), b = AddCase("乙", 0, kKindCaseObject, 1),
            c = AddCase("丙", 0, kKindCaseObject, 1);
  CCaseView* card = Card(b, 0, 1);
  CollectBoardCases(*card, F1(b));
  ASSERT_EQ(card->visited.count, 2);
  EXPECT_TRUE(SameCase(card->visited.entries[0], F1(a)));
  EXPECT_TRUE(SameCase(card->visited.entries[1], F1(c)));
  SetValue(GetCaseRecord(F1(b)), 0, "进度", 3, 9);
  const CaseRecord sourceBefore = *GetCaseRecord(F1(b));
  SyncValuesToBoard(*card);
  EXPECT_EQ(std::memcmp(GetCaseRecord(F1(b)), &sourceBefore, sizeof sourceBefore), 0);  // the source stays
  EXPECT_STREQ(StoredRecord(a, 0, 1).valueNames[0], "进度");
  EXPECT_STREQ(StoredRecord(c, 0, 1).valueNames[0], "进度");
  EXPECT_EQ(StoredRecord(0, 0, 0).valueCount, 0);  // frame 0's case is left alone
}

TEST_F(ValueSyncTest, AFullBoardIsCollectedWholeAndALongWalkStopsWhenTheListIsFull) {
  MakeWorkspace(2, 1);
  // A chain of 120 cases: a full board of 110, then 10 more.
  std::vector<NodeRef> chain;
  for (int i = 0; i < 120; ++i) {
    const int board = i < kCaseSlots ? 0 : 1;
    chain.push_back(NodeRef{0, 0, board, AddCase("链", board)});
  }
  for (size_t i = 0; i + 1 < chain.size(); ++i) Link(chain[i], chain[i + 1]);
  CCaseView* card = Card(0);
  WalkLinks(*card, chain[0]);
  ASSERT_EQ(card->visited.count, kVisitedCapacity);
  EXPECT_TRUE(SameCase(card->visited.entries[kVisitedCapacity - 1], chain[kVisitedCapacity - 1]));
  EXPECT_FALSE(AddVisited(card->visited, chain.back()));
  EXPECT_EQ(card->visited.count, kVisitedCapacity);
  // The copy reaches the list's last case and no further.
  SetValue(GetCaseRecord(chain[0]), 0, "链值", 1, 1);
  SyncValuesToLinked(*card);
  EXPECT_EQ(GetCaseRecord(chain[kVisitedCapacity - 1])->valueCount, 1);
  EXPECT_EQ(GetCaseRecord(chain[kVisitedCapacity])->valueCount, 0);
  CollectBoardCases(*card, chain[5]);
  EXPECT_EQ(card->visited.count, kCaseSlots - 1);
}

}  // namespace
