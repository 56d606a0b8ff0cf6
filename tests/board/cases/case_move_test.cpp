// Moving cases between boards: the cut case pasted onto the shown board and
// a peer's move, in frame 1, with the boards on disk, order numbers, cards
// and links checked.
#include "board/cases/case_move.h"

#include "board/cases/case_lifecycle.h"
#include "board/cases/case_links.h"
#include "board/panels/panel_stack.h"
#include "board/panels/timeline_panel.h"
#include "board/state/input_state.h"
#include "board_fixture.h"
#include "storage/store_writer.h"

namespace {

class CaseMoveTest : public BoardTest {
 protected:
  static NodeRef Ref(int slot, int board, int frame = 1) { return NodeRef{0, frame, board, slot}; }
  static CaseMoveRecord Remember(const NodeRef& ref) {
    const CaseRecord* r = GetCaseRecord(ref);
    CaseMoveRecord move{};
    move.timeKey = static_cast<uint64_t>(ObjectTimeKey(r->ownKey));
    move.key = r->ownKey;
    move.source = ref;
    return move;
  }
  // The board as its file holds it.
  static BoardRecord StoredBoard(int board, int frame = 1) {
    std::string path;
    BoardRecord out{};
    EXPECT_TRUE(BoardFilePath(frame, board, &path));
    FinishStoreWrites();
    FILE* f = OpenFile(path, "rb");
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_EQ(std::fread(&out, 1, sizeof out, f), sizeof out);
      std::fclose(f);
    }
    return out;
  }
};

TEST_F(CaseMoveTest, PasteMovesTheCutCaseOntoTheShownBoardOfItsFrame) {
  MakeWorkspace(2, 2);
  g_currentFrame = 1;
  g_boardOfFrame[1] = 1;
  EXPECT_EQ(PasteCutCase(input_), kMoveNothing);
  const int a = AddCase("甲", 0, kKindCaseObject, 1);
  const int b = AddCase("乙", 0, kKindCaseObject, 1);
  const int c = AddCase("丙", 0, kKindCaseObject, 1);
  const int t = AddCase("靶", 1, kKindCaseObject, 1);
  ASSERT_EQ(LoadBoardViews(1, Ref(0, 1)), kBoardViewsLoaded);
  // c links to a (and back): after the move both ends follow.
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(c, 0), Ref(a, 0)), kLinkOk);
  ASSERT_EQ(LinkCases(1, 3, 0, Ref(a, 0), Ref(c, 0)), kLinkOk);
  g_cutCase = Remember(Ref(a, 0));
  input_.mouseX = 500;
  input_.mouseY = 300;

  ASSERT_EQ(PasteCutCase(input_), kMoveOk);
  const BoardRecord source = StoredBoard(0);
  ASSERT_EQ(source.caseCount, 2u);
  EXPECT_EQ(source.caseKeys[0].order, 1);
  EXPECT_EQ(source.caseKeys[1].order, 2);
  const BoardRecord target = StoredBoard(1);
  ASSERT_EQ(target.caseCount, 2u);
  EXPECT_EQ(target.caseKeys[1].order, 2);
  const CaseRecord* moved = Record(1, 1, 1);
  ASSERT_NE(moved, nullptr);
  EXPECT_STREQ(moved->title, "甲");
  EXPECT_EQ(moved->x, 500 - g_boardView.originX);
  EXPECT_EQ(StoredRecord(1, 1, 1).x, moved->x);
  EXPECT_STREQ(Record(0, 0, 1)->title, "乙");
  EXPECT_EQ(g_caseViewCount, 2);
  EXPECT_EQ(g_caseViewOrder[0], 1);  // on top
  EXPECT_EQ(input_.focusRegion, 101);
  // Links: 丙 (now slot 1 of board 0) and 甲 (slot 1 of board 1) point at each other.
  const CaseRecord* pc = Record(1, 0, 1);
  EXPECT_EQ(pc->links.targets[0].board, 1);
  EXPECT_EQ(pc->links.targets[0].slot, 1);
  EXPECT_EQ(moved->links.targets[0].board, 0);
  EXPECT_EQ(moved->links.targets[0].slot, 1);
  EXPECT_EQ(StoredRecord(1, 0, 1).links.targets[0].board, 1);
  EXPECT_EQ(g_cutCase.timeKey, Remember(Ref(1, 1)).timeKey);  // kept after a paste

  // Pasting again: the case now lies on the shown board, and is forgotten.
  EXPECT_EQ(PasteCutCase(input_), kMoveNothing);  // the source no longer holds it
  EXPECT_EQ(g_cutCase.timeKey, 0u);
  g_cutCase = Remember(Ref(1, 1));
  EXPECT_EQ(PasteCutCase(input_), kMoveOnShownBoard);
  EXPECT_EQ(g_cutCase.timeKey, 0u);
  EXPECT_EQ(StoredBoard(1).caseCount, 2u);
  (void)b;
  (void)t;
}

TEST_F(CaseMoveTest, FullTargetsAndDeletedCasesRefuse) {
  MakeWorkspace(2, 2);
  g_currentFrame = 1;
  g_boardOfFrame[1] = 1;
  const int a = AddCase("甲", 0, kKindCaseObject, 1);
  AddCase("乙", 0, kKindCaseObject, 1);
  g_cutCase = Remember(Ref(a, 0));
  GetBoardRecord(1, 1)->caseCount = kCaseSlots;
  EXPECT_EQ(PasteCutCase(input_), kMoveTargetFull);
  CaseMoveRecord move = g_cutCase;
  move.target = Ref(0, 1);
  EXPECT_EQ(MoveCaseFromPeer(move, 0, 0), kMoveTargetFull);
  // Frame 0's board 1 is not the one appended to: it being full is no refusal.
  GetBoardRecord(1, 1)->caseCount = 0;
  GetBoardRecord(0, 1)->caseCount = kCaseSlots;
  g_currentFrame = 0;
  ASSERT_EQ(MoveCaseFromPeer(move, 0, 0), kMoveOk);
  GetBoardRecord(0, 1)->caseCount = 0;
  EXPECT_EQ(GetBoardRecord(1, 0)->caseCount, 1u);
  EXPECT_EQ(GetBoardRecord(1, 1)->caseCount, 1u);

  // Deleting the remembered case forgets it.
  g_currentFrame = 1;
  g_cutCase = Remember(Ref(0, 0));
  ASSERT_EQ(DeleteCase(Ref(0, 0)), kLifecycleOk);
  EXPECT_EQ(g_cutCase.timeKey, 0u);
}

TEST_F(CaseMoveTest, PeerMoveFromTheShownBoardRebuildsItsCards) {
  MakeWorkspace(2, 2);
  g_currentFrame = 1;
  g_boardOfFrame[1] = 0;
  for (const char* t : {"一", "二", "三"}) AddCase(t, 0, kKindCaseObject, 1);
  ASSERT_EQ(LoadBoardViews(1, Ref(0, 0)), kBoardViewsLoaded);
  GetBoardRecord(1, 1)->viewX = 100;
  CaseMoveRecord move = Remember(Ref(0, 0));
  move.target = Ref(7, 1);  // the peer's slot is not trusted
  ASSERT_EQ(MoveCaseFromPeer(move, 300, 50), kMoveOk);
  EXPECT_EQ(g_caseViewCount, 2);
  ASSERT_NE(g_caseViews[0], nullptr);
  EXPECT_STREQ(g_caseViews[0]->record->title, "二");
  EXPECT_EQ(g_caseViews[2], nullptr);
  const CaseRecord* moved = Record(0, 1, 1);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->x, 200);
  EXPECT_EQ(StoredBoard(0).caseCount, 2u);
  EXPECT_EQ(StoredBoard(1).caseCount, 1u);

  // Hostile records change nothing.
  CaseMoveRecord bad = Remember(Ref(0, 0));
  bad.target = NodeRef{0, 1, 99, 0};
  EXPECT_EQ(MoveCaseFromPeer(bad, 0, 0), kMoveNothing);
  bad.target = NodeRef{1, 1, 1, 0};
  EXPECT_EQ(MoveCaseFromPeer(bad, 0, 0), kMoveNothing);
  bad.target = Ref(0, 1);
  bad.key.serial ^= 1;
  EXPECT_EQ(MoveCaseFromPeer(bad, 0, 0), kMoveNothing);
  EXPECT_EQ(StoredBoard(0).caseCount, 2u);
  EXPECT_EQ(StoredBoard(1).caseCount, 1u);
}

// The timeline finds a case by its place: after a paste and after a peer's
// move every case of both boards is found where it now lies, and the pasted
// card, on top, is the timeline's selected entry.
TEST_F(CaseMoveTest, TheTimelineFollowsMovedCasesToTheirNewPlaces) {
  MakeWorkspace(2, 2);
  g_currentFrame = 1;
  g_boardOfFrame[1] = 1;
  for (const char* t : {"甲", "乙", "丙"}) AddCase(t, 0, kKindCaseObject, 1);
  AddCase("靶", 1, kKindCaseObject, 1);
  for (int board : {0, 1})
    for (uint32_t i = 0; i < GetBoardRecord(1, board)->caseCount; ++i)
      ASSERT_EQ(BindNewCaseToTimeline(Ref(static_cast<int>(i), board)), kTimelineOk);
  ASSERT_EQ(LoadBoardViews(1, Ref(0, 1)), kBoardViewsLoaded);
  CTimelinePanel panel;
  g_timelinePanel = &panel;
  const auto everyCaseFoundInPlace = [] {
    for (int board : {0, 1}) {
      for (uint32_t i = 0; i < GetBoardRecord(1, board)->caseCount; ++i) {
        const ObjectKey key = Record(static_cast<int>(i), board, 1)->ownKey;
        const int entry = FindTimelineEntry(&key);
        ASSERT_GE(entry, 0);
        const TimelineBinding& bound = GetTimelineBindings(key.year, key.month)->slots[entry];
        EXPECT_EQ(bound.boundFlag, 0);
        EXPECT_EQ(bound.ref.board, board) << bound.title;
        EXPECT_EQ(bound.ref.slot, static_cast<int32_t>(i)) << bound.title;
      }
    }
  };

  g_cutCase = Remember(Ref(0, 0));
  ASSERT_EQ(PasteCutCase(input_), kMoveOk);
  everyCaseFoundInPlace();
  ASSERT_GE(panel.selectedEntry, 0);
  EXPECT_STREQ(panel.entries[panel.selectedEntry].title, "甲");
  EXPECT_EQ(panel.entryX[panel.selectedEntry] + panel.scroll, panel.width / 2);

  CaseMoveRecord back = Remember(Ref(0, 0));  // 乙, now first on board 0
  back.target = Ref(0, 1);
  ASSERT_EQ(MoveCaseFromPeer(back, 10, 10), kMoveOk);
  everyCaseFoundInPlace();
  g_timelinePanel = nullptr;
}

}  // namespace
