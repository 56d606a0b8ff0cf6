// The draw order: raising a card, saving the card that loses the top in its
// own frame, the bottom lock of map cards, sending to the bottom.
#include "board/cards/draw_order.h"
#include "board/panels/timeline_panel.h"
#include "board_fixture.h"

class DrawOrderTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    g_timelinePanel = &timeline_;
  }
  void TearDown() override {
    g_timelinePanel = nullptr;
    BoardTest::TearDown();
  }
  // The case the timeline panel selected last.
  int32_t TimelineSlot() const { return timeline_.selected[3]; }
  CTimelinePanel timeline_;
  // Eight cards on board 0 of `frame` (slots 0..7), loaded and shown.
  void LoadEight(int frame = 0) {
    for (int i = 0; i < 8; ++i) AddCase("卡", 0, kKindCaseObject, frame);
    g_currentFrame = frame;
    ASSERT_EQ(LoadBoardViews(1, NodeRef{0, frame, 0, 0}), kBoardViewsLoaded);
  }
  static void SetOrder(std::initializer_list<int> order) {
    int i = 0;
    for (int s : order) g_caseViewOrder[i++] = s;
    g_caseViewCount = i;
  }
};

TEST_F(DrawOrderTest, RaisingMovesTheCardsAboveDownByOne) {
  MakeWorkspace();
  LoadEight();
  SetOrder({5, 2, 7, 4, 1, 0, 3, 6});
  FocusCaseView(4);
  EXPECT_EQ(std::vector<int>(g_caseViewOrder, g_caseViewOrder + 8),
            (std::vector<int>{4, 5, 2, 7, 1, 0, 3, 6}));
  EXPECT_EQ(TimelineSlot(), 4);
  EXPECT_EQ(g_cardSelected, 100);

  timeline_.selected[3] = -1;
  FocusCaseView(4);  // already on top: the order stays, the timeline still selects it
  EXPECT_EQ(g_caseViewOrder[0], 4);
  EXPECT_EQ(g_caseViewOrder[1], 5);
  EXPECT_EQ(TimelineSlot(), 4);
  FocusCaseView(5);
  FocusCaseView(-1);
  FocusCaseView(8);
  EXPECT_EQ(g_caseViewOrder[0], 5);
}

TEST_F(DrawOrderTest, TheFormerTopCardIsSavedInItsOwnFrame) {
  MakeWorkspace(1, 2);
  LoadEight(1);
  SetOrder({3, 0, 1, 2, 4, 5, 6, 7});
  CCaseView* former = g_caseViews[3];
  former->MoveByForm(40, 0);
  std::strcpy(GetCaseBody(NodeRef{0, 1, 0, 3})->text, "第二个框架里的字");
  MarkCaseViewDirty(former);
  FocusCaseView(0);
  EXPECT_EQ(former->body.dirty, 0);
  EXPECT_EQ(StoredRecord(3, 0, 1).x, Record(3, 0, 1)->x);
  EXPECT_EQ(Record(3, 0, 1)->x, former->x - g_boardView.originX);
  std::string path;
  ObjectKeyToPath(Record(3, 0, 1)->ownKey.kind, &path, &Record(3, 0, 1)->ownKey, 1);
  CaseBody stored{};
  ASSERT_TRUE(ReadCaseBodyFile(path, &stored));
  EXPECT_STREQ(stored.text, "第二个框架里的字");
  EXPECT_EQ(timeline_.selected[1], 1);  // the timeline selects the raised card of frame 1

  // Raising the top card saves nothing.
  MarkCaseViewDirty(g_caseViews[0]);
  FocusCaseView(0);
  EXPECT_EQ(g_caseViews[0]->body.dirty, kBodyDirtyRecord);
}

TEST_F(DrawOrderTest, ALockedMapStaysAtTheBottom) {
  MakeWorkspace();
  LoadEight();
  SetOrder({0, 1, 2});
  Record(2)->form = FORM_MAP;
  EXPECT_EQ(LockCaseViewAtBottom(0), 0);
  EXPECT_EQ(std::vector<int>(g_caseViewOrder, g_caseViewOrder + 3), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(+Record(0)->lockedBottom, 0xFF);
  EXPECT_EQ(g_caseViews[0]->body.dirty, kBodyDirtyRecord);
  FocusCaseView(0);  // a locked note is still raised
  EXPECT_EQ(g_caseViewOrder[0], 0);

  EXPECT_EQ(LockCaseViewAtBottom(2), 2);
  FocusCaseView(2);
  EXPECT_EQ(g_caseViewOrder[2], 2);
  EXPECT_EQ(UnlockCaseViewFromBottom(2), 2);
  EXPECT_EQ(g_caseViewOrder[2], 2);  // unlocking keeps its place
  FocusCaseView(2);
  EXPECT_EQ(g_caseViewOrder[0], 2);
}

TEST_F(DrawOrderTest, SendingToTheBottomChecksTheSlot) {
  MakeWorkspace();
  for (int i = 0; i < 9; ++i) AddCase("卡");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  const std::vector<int> before(g_caseViewOrder, g_caseViewOrder + 9);
  EXPECT_EQ(SendCaseViewToBottom(9), -1);
  EXPECT_EQ(LockCaseViewAtBottom(-1), -1);
  EXPECT_EQ(std::vector<int>(g_caseViewOrder, g_caseViewOrder + 9), before);
  EXPECT_EQ(SendCaseViewToBottom(0), 0);
  EXPECT_EQ(g_caseViewOrder[8], 0);
  EXPECT_EQ(g_caseViewOrder[0], 1);
}
