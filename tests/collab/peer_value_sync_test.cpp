// Value sync from peers: the walk over links (each case once, at most 100),
// the board collection in the source's own frame, and the copy of names
// and stacked entries that keeps each target's own values.
#include "apply_fixture.h"
#include "collab/peer_value_sync.h"

namespace {

class PeerValueSyncTest : public ApplyTest {
 protected:
  // A one-way link a -> b, as the link arrays hold it.
  static void Link(const NodeRef& a, const NodeRef& b) {
    CaseRecord* r = GetCaseRecord(a);
    const uint32_t n = r->linkCount++;
    r->links.keys[n] = GetCaseRecord(b)->ownKey;
    r->links.targets[n] = b;
  }
  static void GiveValues(const NodeRef& ref, std::initializer_list<const char*> names) {
    CaseRecord* r = GetCaseRecord(ref);
    r->valueCount = 0;
    for (const char* name : names) {
      const uint16_t j = r->valueCount++;
      std::strcpy(r->valueNames[j], name);
      r->values[j] = 100 + j;
      r->overlayValues[j].amount = 10 + j;
    }
  }
  static IncomingChange Sync(uint32_t code, const NodeRef& ref) {
    IncomingChange change = Event(code, ref);
    change.event.value = 100 + ref.slot;
    return change;
  }
};

TEST_F(PeerValueSyncTest, LinkedCopyWalksACycleOnceAndKeepsTheTargetsValues) {
  const NodeRef a = Add("A", 1, 0), b = Add("B", 1, 0), c = Add("C", 1, 1), d = Add("D", 1, 0);
  Link(a, b);
  Link(b, c);
  Link(c, a);
  GiveValues(a, {"人", "钱"});
  GiveValues(b, {"x", "y", "z"});
  GetCaseRecord(b)->values[0] = 555;
  ASSERT_EQ(ApplyChange(Sync(SYNC_LINKED_VALUES, a)), kApplyDone);

  ASSERT_EQ(g_syncVisited.count, 3);
  EXPECT_EQ(SameCaseLocation(g_syncVisited.entries[2], c), 0);
  for (const NodeRef& target : {b, c}) {
    const CaseRecord stored = StoredRecord(target.slot, target.board, target.frame);
    EXPECT_EQ(stored.valueCount, 2);
    EXPECT_STREQ(stored.valueNames[1], "钱");
    EXPECT_EQ(+stored.overlayValues[1].amount, 11);
  }
  EXPECT_EQ(GetCaseRecord(b)->values[0], 555);
  EXPECT_STREQ(GetCaseRecord(b)->valueNames[2], "z");  // past the count, left as it was
  EXPECT_EQ(GetCaseRecord(d)->valueCount, 0);

  // A root without links, and one without values, change nothing.
  const auto before = SnapshotAll();
  ASSERT_EQ(ApplyChange(Sync(SYNC_LINKED_VALUES, d)), kApplyDone);
  EXPECT_EQ(g_syncVisited.count, 1);
  GetCaseRecord(a)->valueCount = 0;
  const auto emptied = SnapshotAll();
  ASSERT_EQ(ApplyChange(Sync(SYNC_LINKED_VALUES, a)), kApplyDone);
  EXPECT_EQ(SnapshotAll(), emptied);
  GetCaseRecord(a)->valueCount = 2;
  EXPECT_EQ(SnapshotAll(), before);
}

TEST_F(PeerValueSyncTest, BoardCopyStaysInTheSourcesFrameAndLeavesTheSource) {
  Show(1, 1);
  const NodeRef source = Add("源", 1, 1);
  const NodeRef other = Add("同板", 1, 1);
  const NodeRef twin = Add("零帧", 0, 1);  // board 1 of frame 0
  Add("零帧二", 0, 1);
  GiveValues(source, {"甲"});
  const auto sourceBefore = Snapshot(source), twinBefore = Snapshot(twin);
  g_caseViews[other.slot]->pageScroll[kPageValues].thumbPosition = 7;
  ASSERT_EQ(ApplyChange(Sync(SYNC_BOARD_VALUES, source)), kApplyDone);
  EXPECT_EQ(g_syncVisited.count, 1);
  EXPECT_EQ(StoredRecord(other.slot, other.board, other.frame).valueCount, 1);
  EXPECT_STREQ(GetCaseRecord(other)->valueNames[0], "甲");
  EXPECT_EQ(Snapshot(source), sourceBefore);
  EXPECT_EQ(Snapshot(twin), twinBefore);
  // The shown cards measure their values page again.
  EXPECT_EQ(g_caseViews[other.slot]->pageScroll[kPageValues].thumbPosition, 0);
}

TEST_F(PeerValueSyncTest, AWalkStopsAtAHundredCases) {
  std::vector<NodeRef> chain;
  for (int board = 0; board < 2; ++board)
    for (int i = 0; i < 55; ++i) chain.push_back(Add("链", 0, board));
  for (size_t i = 0; i + 1 < chain.size(); ++i) Link(chain[i], chain[i + 1]);
  GiveValues(chain[0], {"v"});
  ASSERT_EQ(ApplyChange(Sync(SYNC_LINKED_VALUES, chain[0])), kApplyDone);
  EXPECT_EQ(g_syncVisited.count, kSyncVisitedCapacity);
  EXPECT_EQ(GetCaseRecord(chain[99])->valueCount, 1);
  EXPECT_EQ(GetCaseRecord(chain[100])->valueCount, 0);
}

}  // namespace
