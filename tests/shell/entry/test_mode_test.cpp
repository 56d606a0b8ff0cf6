// The test mode: the first action on the 31st call, every action a board
// change while the explorer is open, a retry while the board loads, and no
// endless draw when an action has no candidate.
#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "analysis/explorer.h"
#include "bars_fixture.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "board/state/main_thread_tasks.h"
#include "board/state/shown_board.h"
#include "shell/commands/command_targets.h"
#include "shell/entry/frame_loop.h"
#include "shell/entry/test_mode.h"
#include "shell/view/backdrop.h"
#include "shell/view/board_panels.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/random.h"

namespace {

// With the right bar, whose first problem is selected.
class TestModeTest : public BarsTest {
 protected:
  void SetUp() override {
    BarsTest::SetUp();
    ASSERT_EQ(RightBarSelectedProblem(), 0);
    g_boardHooks.closeExplorer = [](InputState&) { Log().push_back("close"); };
    g_testStepCountdown = 0;
  }
  void TearDown() override {
    BarsTest::TearDown();
  }
  // The load thread's half, then the frames that make the cards.
  static bool WaitForBoardLoad() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);  // a loaded machine
    while (g_boardLoadProgress < 50.0f) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      RunMainThreadTasks();  // the load thread hands the board over as a task
    }
    for (int frame = 0; frame < 100 && g_boardLoadProgress < 100.0f; ++frame) Compose();
    return g_boardLoadProgress >= 100.0f;
  }
  // Seeds the generator so that the next draw's action is `want(r)`.
  static void SeedFor(const std::function<bool(int)>& want) {
    for (int32_t seed = 1;; ++seed) {
      if (want(ParkMillerStep(seed) % 10)) {
        g_rngSeed = seed;
        return;
      }
    }
  }
  // The countdown the step draws after an action from the seed after r's.
  static int32_t CountdownAfter(int32_t seed, int draws) {
    for (int i = 0; i < draws; ++i) seed = ParkMillerStep(seed);
    const int32_t s1 = ParkMillerStep(seed), s2 = ParkMillerStep(s1);
    return s1 % 15 + s2 % 15;
  }
};

class TestModeCardsTest : public TestModeTest {
  void PrepareHeader() override {
    AddCase("甲", 300, 300);
    TestModeTest::PrepareHeader();
  }
};

TEST_F(TestModeCardsTest, FirstActionOnThe31stCall) {
  g_testActionCountdown = 30;
  g_rngSeed = 12345;
  for (int call = 1; call <= 30; ++call) {
    EXPECT_EQ(TestModeStep(Input()), 0);
    ASSERT_EQ(g_rngSeed.load(), 12345) << call;
  }
  EXPECT_EQ(g_testActionCountdown, 0);
  SeedFor([](int r) { return r >= 2 && r <= 5; });  // raise a card
  const int32_t seed = g_rngSeed;
  TestModeStep(Input());
  EXPECT_EQ(Input().focusRegion, kRegionCardBase + 0);
  EXPECT_EQ(Input().pressRegion, kRegionCardBase + 0);
  EXPECT_EQ(g_testActionCountdown, CountdownAfter(seed, 2));
  EXPECT_GE(g_testActionCountdown, 0);
  EXPECT_LE(g_testActionCountdown, 28);
}

// While a board loads the card and board actions draw no new countdown, so
// the next call acts again.
TEST_F(TestModeCardsTest, LoadingRetriesAtTheNextCall) {
  g_boardLoadProgress = 40.0f;
  for (auto want : {std::function<bool(int)>([](int r) { return r >= 2 && r <= 5; }),
                    std::function<bool(int)>([](int r) { return r >= 6; })}) {
    g_testActionCountdown = 0;
    SeedFor(want);
    TestModeStep(Input());
    EXPECT_EQ(g_testActionCountdown, -1);
    EXPECT_EQ(g_boardLoadProgress.load(), 40.0f);
  }
  g_boardLoadProgress = 100.0f;
}

// No candidate: a lone selected problem, an empty board, no other board.
TEST_F(TestModeTest, NoCandidateOnlyDrawsANewCountdown) {
  ASSERT_EQ(g_problemTable.root.count, 1u);
  ASSERT_EQ(g_caseViewCount, 0);
  const std::function<bool(int)> actions[] = {[](int r) { return r == 0; },
                                              [](int r) { return r >= 2 && r <= 5; },
                                              [](int r) { return r >= 6; }};
  for (const auto& want : actions) {
    g_testActionCountdown = 0;
    SeedFor(want);
    const int32_t seed = g_rngSeed;
    TestModeStep(Input());
    EXPECT_EQ(g_testActionCountdown, CountdownAfter(seed, 1));
  }
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(g_testStepCountdown, 0);
  EXPECT_EQ(g_boardLoadProgress.load(), 100.0f);
}

class TestModeProblemsTest : public TestModeTest {
  void PrepareHeader() override {
    AddCase("甲", 300, 300);
    CreateProblem("第二个问题");
    TestModeTest::PrepareHeader();
  }
};

TEST_F(TestModeProblemsTest, AnotherProblemIsExploredAndPausesTheSteps) {
  g_testActionCountdown = 0;
  SeedFor([](int r) { return r == 0; });
  TestModeStep(Input());
  EXPECT_EQ(g_testStepCountdown, 50);
  EXPECT_EQ(RightBarSelectedProblem(), 1);
  ASSERT_TRUE(ExplorerIsOpen());
  EXPECT_EQ(g_relationExplorer->root.key.kind, kNodeProblem);
  EXPECT_EQ(+g_relationExplorer->root.key.frame, 1);
  EXPECT_TRUE(Log().empty());
}

TEST_F(TestModeProblemsTest, SelectedProblemsLabelToggles) {
  OpenProblemLabel(0, 600, 400, 0);
  ProblemRecord* record = GetProblemRecord(0);
  record->floating = 0;
  for (uint8_t expected : {1, 0}) {
    g_testActionCountdown = 0;
    SeedFor([](int r) { return r == 1; });
    TestModeStep(Input());
    EXPECT_EQ(record->floating, expected);
    EXPECT_EQ(g_problemLabels[0].visible, expected);
  }
}

// While the explorer is open every action is a board change.
class TestModeBoardsTest : public TestModeTest {
  void PrepareHeader() override {
    AddCase("甲", 300, 300);
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    ASSERT_EQ(CreateBoard("第二", &key, -1, 0).status, kBoardOk);
    AddCase("乙", 200, 200, 1);
    TestModeTest::PrepareHeader();
  }
};

TEST_F(TestModeBoardsTest, ExplorerOpenMeansABoardChange) {
  g_explorerState = 0;  // the explorer shown; its close is the hook's log
  // The explorer's backdrop is drawn again before it closes.
  g_backdropBlurCount = kBackdropBlurDone;
  g_boardHooks.closeExplorer = [](InputState&) {
    Log().push_back(g_backdropBlurCount == 0 ? "close, backdrop drawn" : "close");
  };
  g_testActionCountdown = 0;
  SeedFor([](int r) { return r == 0; });  // a problem draw, overridden
  TestModeStep(Input());
  EXPECT_EQ(Log(), (std::vector<std::string>{"close, backdrop drawn"}));
  ASSERT_TRUE(WaitForBoardLoad());
  EXPECT_EQ(g_boardOfFrame[0], 1);
}

}  // namespace
