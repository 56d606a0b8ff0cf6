// The board panels, the problem labels and the explorer reached across
// pieces: link drops on the right bar, case deletions, a
// peer's problem deletion and the active sentry's marks in the explorer.
#include <cstring>

#include "analysis/explorer.h"
#include "board/cards/card_reference_lines.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/draw_order.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/case_links.h"
#include "board/cases/link_drag.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/state/board_hooks.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "collab/apply_calls.h"
#include "collab/apply_change.h"
#include "main_view_fixture.h"
#include "shell/input/input_routing.h"
#include "shell/view/board_panels.h"
#include "shell/view/problem_labels.h"

namespace {

class PanelTargets : public MainViewTest {
 protected:
  void PrepareHeader() override {
    a_ = AddCase("甲", 100, 100);
    b_ = AddCase("乙", 400, 200);
    problem_ = CreateProblem("问题");
    g_workspaceHeader.rightBarShown = 1;
  }
  void SetUp() override {
    MainViewTest::SetUp();
    ASSERT_GE(problem_, 0);
    ASSERT_NE(g_rightBar, nullptr);
  }
  void TearDown() override {
    MainViewTest::TearDown();
  }

  static NodeRef Case(int slot) { return NodeRef{0, 0, 0, slot}; }

  // A case dragged from its card and dropped on the hovered element.
  static void DropOnElement(const NodeRef& dragged, int problem, int element) {
    g_rightBar->tab = TAB_PROBLEMS;
    g_rightBar->selectedProblem = problem;
    g_rightBar->hoverElement = element;
    BeginLinkDrag(kDragFromCard, dragged, 10, 10);
    Input().hoverRegion = RIGHT_BAR;
    DropLinkDrag(Input(), g_mainView->linkLabel);
    EXPECT_FALSE(LinkDragRunning());
  }

  // The element as its file holds it.
  static ProblemElement Stored(int problem, int element) {
    ClearProblemTable();
    EXPECT_EQ(LoadProblems(), kProblemOk);
    const ProblemElement* block = ProblemElementAt(problem, element);
    EXPECT_NE(block, nullptr);
    return block ? *block : ProblemElement{};
  }

  int a_ = 0, b_ = 0, problem_ = -1;
};

TEST_F(PanelTargets, ACaseDroppedOnAnElementIsToggledOnceAndSaved) {
  const ObjectKey key = GetCaseRecord(Case(b_))->ownKey;
  g_rightBar->tab = TAB_PROBLEMS;
  g_rightBar->selectedProblem = problem_;
  g_rightBar->hoverElement = 2;
  BeginLinkDrag(kDragFromCard, Case(b_), 10, 10);
  Input().hoverRegion = RIGHT_BAR;
  EXPECT_EQ(ClassifyLinkDrop(Input()), kDropLinkable);
  CancelLinkDrag();

  DropOnElement(Case(b_), problem_, 2);
  ProblemElement stored = Stored(problem_, 2);
  ASSERT_EQ(stored.nodeCount, 1);
  EXPECT_TRUE(LinkKeyMatches(stored.nodeKeys[0], key));
  EXPECT_EQ(stored.nodeRefs[0].slot, b_);
  EXPECT_EQ(Stored(problem_, 1).nodeCount, 0);

  // The same drop again takes it out.
  BeginLinkDrag(kDragFromCard, Case(b_), 10, 10);
  Input().hoverRegion = RIGHT_BAR;
  EXPECT_EQ(ClassifyLinkDrop(Input()), kDropLinked);
  DropLinkDrag(Input(), g_mainView->linkLabel);
  EXPECT_EQ(Stored(problem_, 2).nodeCount, 0);
}

TEST_F(PanelTargets, DeletingACaseDropsItFromElementsAndMovesTheLaterSlotsDown) {
  const ObjectKey keyB = GetCaseRecord(Case(b_))->ownKey;
  DropOnElement(Case(a_), problem_, 0);
  DropOnElement(Case(b_), problem_, 0);
  ASSERT_EQ(Stored(problem_, 0).nodeCount, 2);

  ASSERT_EQ(a_, 0);
  ASSERT_NE(DeleteCase(Case(a_)), kLifecycleRefused);
  const ProblemElement stored = Stored(problem_, 0);
  ASSERT_EQ(stored.nodeCount, 1);
  EXPECT_TRUE(LinkKeyMatches(stored.nodeKeys[0], keyB));
  EXPECT_EQ(stored.nodeRefs[0].slot, 0);
  EXPECT_TRUE(SameCaseKey(GetCaseRecord(stored.nodeRefs[0])->ownKey, keyB));
}

TEST_F(PanelTargets, APeersProblemDeletionClosesItsLabelAndTheSelection) {
  g_rightBar->SelectProblem(problem_);
  // The main view opened every stored problem's label.
  ASSERT_EQ(OpenProblemLabel(problem_, 300, 300, 1), kLabelListed);
  const int32_t labels = g_problemLabelOrder.count;
  ASSERT_EQ(labels, static_cast<int32_t>(g_problemTable.root.count));

  IncomingChange change;
  change.event.code = DELETE_PROBLEM;
  change.event.where = NodeRef{0, 0, problem_, 0};
  ASSERT_EQ(ApplyChange(change), kApplyDone);
  EXPECT_EQ(g_problemLabelOrder.count, labels - 1);
  EXPECT_EQ(g_rightBar->selectedProblem, g_problemTable.root.count > 0 ? 0 : -1);
  const int32_t saved = g_workspaceHeader.selectedProblem;  // a packed field
  EXPECT_EQ(saved, g_rightBar->selectedProblem);
}

TEST_F(PanelTargets, TheExplorerOpenedWithASentryActiveGetsItsMarks) {
  CaseRecord* a = GetCaseRecord(Case(a_));
  a->linkCount = 1;
  a->links.targets[0] = Case(b_);
  const ObjectKey keyB = GetCaseRecord(Case(b_))->ownKey;
  ASSERT_GT(g_sentryTable.root.count, 0u);
  ASSERT_EQ(AppendSentryWatch(0, keyB, Case(b_)), kRightBarAdded);
  g_rightBar->ActivateSentry(0);
  ASSERT_EQ(g_rightBar->activeSentry, 0);

  OpenExplorerForCase(Case(a_));
  ASSERT_TRUE(ExplorerIsOpen());
  CRelationExplorer& e = *g_relationExplorer;
  ASSERT_EQ(e.root.childCount(), 1);
  g_explorerSentryMarksStale = 1;
  Compose();
  EXPECT_EQ(g_explorerSentryMarksStale, 0);
  EXPECT_EQ(e.root.children[0]->watched, 1);
  EXPECT_NE(e.root.watched, 1);
  // Both cases were made now: inside the sentry's window around today.
  EXPECT_EQ(e.root.inProbeRange, 1);
  EXPECT_EQ(e.root.children[0]->inProbeRange, 1);
}

// The marks wait for a valid window, and the watched ones for a loaded board:
// neither an old window's dates nor a loading board's slots mark a node.
TEST_F(PanelTargets, TheExplorerMarksNeedAValidWindowAndALoadedBoard) {
  CaseRecord* a = GetCaseRecord(Case(a_));
  a->linkCount = 1;
  a->links.targets[0] = Case(b_);
  ASSERT_EQ(AppendSentryWatch(0, GetCaseRecord(Case(b_))->ownKey, Case(b_)), kRightBarAdded);
  g_rightBar->ActivateSentry(0);
  OpenExplorerForCase(Case(a_));
  ASSERT_TRUE(ExplorerIsOpen());
  CRelationExplorer& e = *g_relationExplorer;
  ASSERT_EQ(e.root.childCount(), 1);
  ExplorerNode& child = *e.root.children[0];

  const struct {
    uint8_t windowValid;
    float loadProgress;
    int probeMark, watchedMark;
  } cases[] = {
      {0, 100.0f, -1, -1},  // the window's dates are an old one's
      {1, 50.0f, 1, -1},    // the window holds; the slots are not the board's yet
      {1, 100.0f, 1, 1},
  };
  for (const auto& c : cases) {
    e.ClearSentryMarks(&e.root);
    g_sentryWindow.valid = c.windowValid;
    g_boardLoadProgress = c.loadProgress;
    g_explorerSentryMarksStale = 1;
    Compose();
    g_boardLoadProgress = 100.0f;
    EXPECT_EQ(e.root.inProbeRange, c.probeMark) << +c.windowValid << " " << c.loadProgress;
    EXPECT_EQ(child.inProbeRange, c.probeMark) << +c.windowValid << " " << c.loadProgress;
    EXPECT_EQ(child.watched, c.watchedMark) << +c.windowValid << " " << c.loadProgress;
  }
}

// The front card's lines to its element rows are drawn only while the right
// bar shows those rows: on the sentry tab the watch list stands there.
TEST_F(PanelTargets, ElementLinesRunOnlyWhileTheProblemsTabShows) {
  ASSERT_EQ(AppendElementLink(problem_, 2, GetCaseRecord(Case(a_))->ownKey, Case(a_)), kRightBarAdded);
  g_rightBar->selectedProblem = problem_;
  FocusCaseView(a_);
  ASSERT_EQ(CollectElementRefs(*g_caseViews[a_]), problem_);
  ASSERT_EQ(g_caseViews[a_]->elementCount, 1);
  // The line crosses the column just left of the bar on its way to row 2.
  const int column = g_rightBar->x - 30;
  auto linePixels = [column] {
    Compose();
    int n = 0;
    for (int y = 0; y < kHeight; ++y) n += Pixel(column, y) == 0xFF616161u;
    return n;
  };
  const int onProblems = linePixels();
  EXPECT_GT(onProblems, 0);
  SaveFrame("element_lines_problems.png");
  g_rightBar->tab = TAB_SENTRIES;
  g_rightBar->LayoutList();
  EXPECT_LT(linePixels(), onProblems);
  SaveFrame("element_lines_sentries.png");
}

}  // namespace
