// Board views: loading with order renumbering, unloading at a zoom, a dirty
// body that survives a switch, deleting the shown board, the switches, and
// the new-board event.
#include <thread>

#include "board/panels/timeline_panel.h"
#include "board/state/board_switch.h"
#include "board/state/main_thread_tasks.h"
#include "board_fixture.h"
#include "storage/store_writer.h"

namespace {

// Counts calls to the closeExplorer hook that SetUp installs; it is reset for each test so a
// switch test can check the hook ran exactly once.
int g_explorerCloses = 0;
// Holds the InputState the hook was handed, so a test can check that the switcher passed its own
// input and not another.
const InputState* g_explorerClosedOver = nullptr;

// Reads a board's record back from its file and returns one slot's order number. FinishStoreWrites
// runs first so that queued writes reach the file before it is read. When the file cannot be
// opened, the failed expectation is recorded and 0 is returned without reading.
uint16_t StoredOrder(int frame, int board, int slot) {
  BoardRecord stored{};
  std::string path;
  EXPECT_TRUE(BoardFilePath(frame, board, &path));
  FinishStoreWrites();
  FILE* f = OpenFile(path, "rb");
  EXPECT_NE(f, nullptr);
  if (!f) return 0;
  EXPECT_EQ(std::fread(&stored, sizeof stored, 1, f), 1u);
  std::fclose(f);
  return stored.caseKeys[slot].order;
}

}  // namespace

// Runs board-view tests with the timeline panel registered as g_timelinePanel, so that loads and
// switches can refresh it. TimelineRefreshed tells whether a refresh happened.
class BoardViewsTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    g_explorerCloses = 0;
    g_explorerClosedOver = nullptr;
    // A captureless lambda converts to the hook type, so the counters it writes must be globals.
    g_boardHooks.closeExplorer = [](InputState& input) {
      ++g_explorerCloses;
      g_explorerClosedOver = &input;
    };
    timeline_.selectedEntry = 7;  // a refresh clears the selection
    g_timelinePanel = &timeline_;
  }
  void TearDown() override {
    // The pointer is cleared before the base teardown so that nothing reaches the member panel
    // after the test.
    g_timelinePanel = nullptr;
    BoardTest::TearDown();
  }
  bool TimelineRefreshed() const { return timeline_.selectedEntry == -1; }
  CTimelinePanel timeline_;
  // Writes the given order numbers into the first slots of a board's caseKeys and saves the
  // record, so that the next load reads them from the file. Slots past the list keep their values.
  static void SetOrders(std::initializer_list<uint16_t> orders, int board = 0) {
    BoardRecord* b = GetBoardRecord(0, board);
    int i = 0;
    for (uint16_t o : orders) b->caseKeys[i++].order = o;
    ASSERT_EQ(SaveBoardRecord(NodeRef{0, 0, board, 0}), 0);
  }
};

// Orders that are not a permutation of 1..3 are renumbered 1, 2, 3 by slot: {1,0,3} holds a 0,
// {2,2,1} a duplicate and {1,4,2} a gap. {3,1,2} is kept, and the view order lists slots by rising
// number: slot 1, slot 2, slot 0.
TEST_F(BoardViewsTest, OrderNumbersThatAreNoPermutationAreRenumbered) {
  MakeWorkspace();
  for (int i = 0; i < 3; ++i) AddCase("卡");
  const struct {
    std::initializer_list<uint16_t> stored;
    uint16_t loaded[3];
    int order[3];
  } cases[] = {
      {{1, 0, 3}, {1, 2, 3}, {0, 1, 2}},
      {{2, 2, 1}, {1, 2, 3}, {0, 1, 2}},
      {{1, 4, 2}, {1, 2, 3}, {0, 1, 2}},
      {{3, 1, 2}, {3, 1, 2}, {1, 2, 0}},
  };
  for (const auto& c : cases) {
    SetOrders(c.stored);
    ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
    EXPECT_EQ(g_caseViewCount, 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(StoredOrder(0, 0, i), c.loaded[i]) << i;
      EXPECT_EQ(g_caseViewOrder[i], c.order[i]) << i;
      ASSERT_NE(g_caseViews[i], nullptr);
    }
    // Each case starts from a board with no views loaded.
    UnloadBoardViews(1, 0, 0);
  }
}

TEST_F(BoardViewsTest, EmptyMissingAndOverfullBoards) {
  MakeWorkspace(2);
  EXPECT_EQ(LoadBoardViews(1, NodeRef{0, 0, 1, 0}), kBoardViewsEmpty);
  EXPECT_EQ(g_caseViewCount, 0);
  // A frame or board index that the workspace lacks is refused rather than loaded as empty.
  EXPECT_EQ(LoadBoardViews(1, NodeRef{1, 0, 1, 0}), kBoardViewsRefused);
  EXPECT_EQ(LoadBoardViews(1, NodeRef{0, 0, 7, 0}), kBoardViewsRefused);
  // A case count of 111 is refused and leaves no views loaded.
  GetBoardRecord(0, 1)->caseCount = 111;
  EXPECT_EQ(LoadBoardViews(1, NodeRef{0, 0, 1, 0}), kBoardViewsRefused);
  EXPECT_EQ(g_caseViewCount, 0);
  GetBoardRecord(0, 1)->caseCount = 0;
}

// At zoom 2 with origin (50, 20), a card at (150, 120) is stored at ((150-50)*2, (120-20)*2) =
// (200, 200), and b at (60, 20) is stored at (20, 0). The top of the view order stores order 1.
TEST_F(BoardViewsTest, UnloadAtZoomTwoStoresScaledPositionsAndTheOrder) {
  MakeWorkspace();
  const int a = AddCase("甲"), b = AddCase("乙");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  g_boardView.originX = 50;
  g_boardView.originY = 20;
  g_boardZoom = 2.0f;
  // MoveByForm takes a delta, so subtracting the current position places the card at the wanted
  // coordinates.
  g_caseViews[a]->MoveByForm(150 - g_caseViews[a]->x, 120 - g_caseViews[a]->y);
  g_caseViews[b]->MoveByForm(60 - g_caseViews[b]->x, 20 - g_caseViews[b]->y);
  g_caseViewOrder[0] = b;  // b on top
  g_caseViewOrder[1] = a;
  // Only the shown form changes; the stored form must stay FORM_NOTE.
  g_caseViews[a]->ShowTitleForZoom();
  EXPECT_EQ(UnloadBoardViews(0, 0, 0), 0);
  EXPECT_EQ(StoredRecord(a).form, FORM_NOTE);
  EXPECT_EQ(g_boardZoom, 1.0f);
  EXPECT_EQ(g_caseViewCount, 0);
  EXPECT_EQ(g_caseViews[a], nullptr);
  EXPECT_EQ(StoredRecord(a).x, 200);
  EXPECT_EQ(StoredRecord(a).y, 200);
  EXPECT_EQ(StoredRecord(b).x, 20);
  EXPECT_EQ(StoredRecord(b).y, 0);
  EXPECT_EQ(StoredOrder(0, 0, b), 1);
  EXPECT_EQ(StoredOrder(0, 0, a), 2);
  EXPECT_EQ(GetBoardRecord(0, 0)->viewX, 50);
  // A first argument of 5 is rejected with -1.
  EXPECT_EQ(UnloadBoardViews(5, 0, 0), -1);
}

TEST_F(BoardViewsTest, ADirtyBodySurvivesABoardSwitch) {
  MakeWorkspace(2);
  const int slot = AddCase("正文卡");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  std::strcpy(GetCaseBody(NodeRef{0, 0, 0, slot})->text, "刚刚输入的文字");
  MarkCaseViewDirty(g_caseViews[slot]);
  SetBoardLoadProgress(0);
  // The load thread runs on the test thread and stops at 25 percent, with the board not yet shown.
  EXPECT_EQ(BoardLoadThread(1), 0);
  // The thread only reads: showing the board (here an empty one, so also
  // the finish) is left to the main thread.
  EXPECT_EQ(g_boardOfFrame[0], 0);
  EXPECT_EQ(g_boardLoadProgress.load(), 25.0f);
  EXPECT_FALSE(TimelineRefreshed());
  // The queued main-thread task shows board 1, finishes the load at 100 and refreshes the
  // timeline.
  RunMainThreadTasks();
  EXPECT_EQ(g_boardOfFrame[0], 1);
  EXPECT_EQ(g_boardLoadProgress.load(), 100.0f);
  EXPECT_TRUE(TimelineRefreshed());
  std::string path;
  ObjectKeyToPath(Record(slot)->ownKey.kind, &path, &Record(slot)->ownKey, 1);
  CaseBody stored{};
  ASSERT_TRUE(ReadCaseBodyFile(path, &stored));
  EXPECT_STREQ(stored.text, "刚刚输入的文字");
}

TEST_F(BoardViewsTest, DeletingTheShownBoardShowsALiveOne) {
  MakeWorkspace(3);
  AddCase("旧板卡");
  const int kept = AddCase("留下的卡", 2);
  g_boardOfFrame[0] = 1;
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 1, 0}), kBoardViewsEmpty);
  DeleteFrameBoard(0);  // not shown: only marked deleted
  EXPECT_EQ(g_boardOfFrame[0], 1);
  EXPECT_EQ(g_frameTable[0].header.boardKeys[0].kind, kKindDeletedBoard);

  // Board 2's record is saved before it is loaded.
  ASSERT_EQ(SaveBoardRecord(NodeRef{0, 0, 2, 0}), 0);
  g_boardOfFrame[0] = 2;
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 2, 0}), kBoardViewsLoaded);
  ASSERT_NE(g_caseViews[kept], nullptr);
  DeleteFrameBoard(2);
  EXPECT_EQ(g_caseViews[kept], nullptr);  // its cards left with it
  EXPECT_EQ(g_boardOfFrame[0], 1);        // the first live board
  EXPECT_EQ(g_boardLoadProgress.load(), 100.0f);
  EXPECT_EQ(g_caseViewCount, 0);

  // The only board of frame 0 stays.
  ClearFrameTables();
  ClearCaseGrid();
  ClearTimelineIndex();
  MakeWorkspace(1);
  g_boardOfFrame[0] = 0;
  DeleteFrameBoard(0);
  EXPECT_NE(g_frameTable[0].header.boardKeys[0].kind, kKindDeletedBoard);
}

// Switching to the shown board starts no load. It only closes the explorer once and arms the jump
// to slot 4.
TEST_F(BoardViewsTest, SwitchBoardToTheShownBoardOnlyClosesTheExplorer) {
  MakeWorkspace(2);
  SwitchBoard(input_, NodeRef{0, 0, 0, 4});
  EXPECT_EQ(g_explorerCloses, 1);
  EXPECT_EQ(g_explorerClosedOver, &input_);  // the switcher's state, not another
  EXPECT_EQ(g_caseJump.pending, 1);
  EXPECT_EQ(g_caseJump.target.slot, 4);
  EXPECT_EQ(g_boardLoadProgress.load(), 100.0f);
  EXPECT_EQ(g_boardOfFrame[0], 0);
}

// Polls for up to 2000 × 5 ms, running the main-thread tasks each pass. Progress 50 with a card
// step of 49 means the board is shown and its cards are left to the frame loop.
TEST_F(BoardViewsTest, SwitchBoardWithinTheFrameRunsTheLoadThread) {
  MakeWorkspace(2);
  AddCase("乙板卡", 1);
  SwitchBoard(input_, NodeRef{0, 0, 1, 0});
  // The thread ends with the records read; the main thread's next task
  // shows the board and leaves the cards to the frame loop.
  for (int i = 0; i < 2000 && g_boardLoadProgress.load() != 50.0f; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    RunMainThreadTasks();
  }
  EXPECT_EQ(g_boardLoadProgress.load(), 50.0f);
  EXPECT_EQ(g_boardOfFrame[0], 1);
  EXPECT_EQ(g_caseViewCount, 1);
  EXPECT_FLOAT_EQ(g_cardLoadStep.load(), 49.0f);
  EXPECT_EQ(g_loadingBoardRef.board, 1);
}

// A switch asked for while a board loads is dropped whole: the jump armed
// by the switch that started the load stays, and nothing else changes.
TEST_F(BoardViewsTest, ASwitchAskedWhileABoardLoadsIsDroppedWithItsJump) {
  MakeWorkspace(3, 2);
  AddCase("乙板甲", 1);
  AddCase("乙板乙", 1);
  AddCase("丙板", 2);
  SwitchBoard(input_, NodeRef{0, 0, 1, 0});
  ASSERT_LT(g_boardLoadProgress.load(), 100.0f);
  // Targets are another board, another slot of the loading board, the shown board and another
  // frame, and each one is dropped.
  const NodeRef elsewhere[] = {{0, 0, 2, 1}, {0, 0, 1, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}};
  for (const NodeRef& ref : elsewhere) {
    SwitchBoard(input_, ref);
    EXPECT_EQ(g_caseJump.target.board, 1) << ref.frame << "/" << ref.board;
    EXPECT_EQ(g_caseJump.target.slot, 0) << ref.frame << "/" << ref.board;
  }
  EXPECT_EQ(g_explorerCloses, 1);
  EXPECT_EQ(g_currentFrame, 0);
  for (int i = 0; i < 2000 && g_boardLoadProgress.load() != 50.0f; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    RunMainThreadTasks();
  }
  EXPECT_EQ(g_boardOfFrame[0], 1);
  EXPECT_EQ(g_caseJump.pending, 1);
  EXPECT_EQ(g_caseJump.target.board, 1);
  EXPECT_EQ(g_caseJump.target.slot, 0);
}

// A switch to another frame saves the moved card (+30) and frees its views before returning.
TEST_F(BoardViewsTest, SwitchBoardToAnotherFrameIsSynchronous) {
  MakeWorkspace(1, 2);
  const int slot = AddCase("甲");
  ASSERT_EQ(LoadBoardViews(1, NodeRef{0, 0, 0, 0}), kBoardViewsLoaded);
  g_caseViews[slot]->MoveByForm(30, 0);
  const int before = Record(slot)->x;
  SwitchBoard(input_, NodeRef{0, 1, 0, 0});
  EXPECT_EQ(g_currentFrame, 1);
  EXPECT_EQ(g_boardOfFrame[1], 0);
  EXPECT_EQ(g_boardLoadProgress.load(), 100.0f);
  EXPECT_EQ(g_caseViews[slot], nullptr);
  EXPECT_EQ(StoredRecord(slot).x, before + 30);
  EXPECT_FALSE(TimelineRefreshed());  // the frame switch does not refresh it
}

// With no peers nothing is queued. With peers, the event carries the name, board index 2 (after
// the first board and "新板"), value 2 and the board's key.
TEST_F(BoardViewsTest, NewBoardQueuesItsEventOnlyWithPeers) {
  MakeWorkspace();
  EXPECT_EQ(NewBoard("新板", -1), 0);
  EXPECT_EQ(OutgoingChangeCount(), 0);
  g_peerCount = 2;
  EXPECT_EQ(NewBoard("又一板", -1), 0);
  ASSERT_EQ(OutgoingChangeCount(), 1);
  const ChangeEvent& e = g_outgoingChanges.Head()->event;
  EXPECT_EQ(e.code, NEW_BOARD);
  EXPECT_STREQ(e.name, "又一板");
  EXPECT_EQ(e.where.board, 2);
  EXPECT_EQ(e.value, 2);
  EXPECT_EQ(std::memcmp(&e.key, &g_frameTable[0].header.boardKeys[2], sizeof e.key), 0);
  // Results are ignored here; these calls only fill the frame so that the next NewBoard fails with
  // -1.
  for (int i = 0; i < 80; ++i) NewBoard("满", -1);
  EXPECT_EQ(NewBoard("再多", -1), -1);
}
