// Opening, refreshing and closing the two windows; the editor rule; the
// kept object found again after deletions.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <memory>
#include <vector>

#include "board/panels/timeline_panel.h"
#include "board/state/input_state.h"
#include "platform/codec.h"
#include "platform/draw.h"
#include "shot_path.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "window_fixture.h"

namespace analysistest {
namespace {

class AssessmentWindow : public WindowTest {
 protected:
  // A links to B and C; B links back closely; C is a person.
  void Chain() {
    a_ = &Add(Case(0), 2, NODE_EVENT, STATUS_GOOD, "A");
    b_ = &Add(Case(1), 4, NODE_OBJECT, STATUS_SERIOUS, "B");
    c_ = &Add(Case(2), 2, NODE_PERSON, STATUS_WARNING, "C");
    a_->ownKey.serial = 10, b_->ownKey.serial = 11, c_->ownKey.serial = 12;
    Link(*a_, Case(1));
    Link(*a_, Case(2));
    Link(*b_, Case(0), 1);
    Link(*c_, Case(0), 0);
  }
  ProblemRecord& AddProblem(int index, const char* name, std::vector<NodeRef> refs) {
    auto rec = std::make_unique<ProblemRecord>();
    std::memset(rec.get(), 0, sizeof(ProblemRecord));
    std::snprintf(rec->name, sizeof rec->name, "%s", name);
    rec->ownKey.serial = static_cast<uint16_t>(100 + index);
    rec->elements[0].nodeCount = static_cast<int32_t>(refs.size());
    for (size_t i = 0; i < refs.size(); ++i) rec->elements[0].nodeRefs[i] = refs[i];
    ProblemRecord& ref = *rec;
    g_problemTable.records[index] = std::move(rec);
    return ref;
  }
  CaseRecord *a_ = nullptr, *b_ = nullptr, *c_ = nullptr;
};

TEST_F(AssessmentWindow, OpenComputesTheReport) {
  Chain();
  OpenCaseAssessmentFromCommand(input_, Case(0));
  const CAssessmentWindow& w = CaseWindow();
  EXPECT_EQ(w.open, 1);
  EXPECT_GE(FindOpenPanel(CASE_ASSESSMENT), 0);
  EXPECT_EQ(input_.focusRegion, CASE_ASSESSMENT);
  EXPECT_EQ(w.title, "评估 - A");
  const AssessmentReport& r = w.report;
  ASSERT_EQ(r.nodeCount, 3);
  EXPECT_FLOAT_EQ(r.nodes[0].actual, 2 + 2.0f + static_cast<float>(0.2));
  // A (4.2) and B (importance 4) are key nodes; C (2 + nothing back) is not.
  ASSERT_EQ(r.keyCount, 2);
  EXPECT_EQ(r.keyNodes[1], 1);
  EXPECT_EQ(r.personCount, 1);
  EXPECT_EQ(r.objectCount, 1);
  EXPECT_EQ(r.statusCounts[STATUS_GOOD] + r.statusCounts[STATUS_SERIOUS] + r.statusCounts[STATUS_WARNING], 3);
  EXPECT_EQ(w.HasNode(Case(2)), 0);
  EXPECT_EQ(w.HasNode(NodeRef{7, 0, 0, 2}), 0);  // the first word is not compared
  EXPECT_EQ(w.HasNode(Case(3)), -1);
}

TEST_F(AssessmentWindow, ReopenResetsTabAndScrollRefreshKeepsThem) {
  Chain();
  OpenCaseAssessmentFromCommand(input_, Case(0));
  CAssessmentWindow& w = CaseWindow();
  w.currentTab = kTabResources;
  w.scrollY = -700;
  RefreshCaseAssessment();
  EXPECT_EQ(w.currentTab, kTabResources);
  EXPECT_EQ(w.scrollY, -700);
  OpenCaseAssessmentFromCommand(input_, Case(1));
  EXPECT_EQ(w.open, 1);
  EXPECT_EQ(w.currentTab, 0);
  EXPECT_EQ(w.scrollY, 0);
  EXPECT_EQ(w.report.nodes[0].node.slot, 1);
}

TEST_F(AssessmentWindow, EditorRuleRefreshesOnlyWindowsHoldingTheCase) {
  Chain();
  Add(Case(5), 1, NODE_EVENT, STATUS_NONE, "E");
  AddProblem(0, "P", {Case(1), Case(5)});
  OpenCaseAssessmentFromCommand(input_, Case(0));
  OpenProblemAssessmentFromCommand(input_, 1, 0);
  struct Row {
    NodeRef changed;
    bool caseRefreshed, problemRefreshed;
  };
  const Row rows[] = {
      {Case(7), false, false},  // in neither
      {Case(2), true, false},   // only the case window
      {Case(5), false, true},   // only the problem window
      {Case(1), true, true},    // both
  };
  int16_t importance = 0;
  for (const Row& row : rows) {
    ++importance;
    b_->importance = static_cast<int16_t>(10 + importance);  // B sits in both sets
    RefreshAssessmentsForChangedNode(row.changed);
    const bool caseNow = CaseWindow().report.nodes[1].Importance() == 10 + importance;
    const bool problemNow = ProblemWindow().report.nodes[0].Importance() == 10 + importance;
    EXPECT_EQ(caseNow, row.caseRefreshed) << row.changed.slot;
    EXPECT_EQ(problemNow, row.problemRefreshed) << row.changed.slot;
  }
  // A closed window is not refreshed.
  CaseWindow().Close(input_);
  b_->importance = 1;
  RefreshAssessmentsForChangedNode(Case(1));
  EXPECT_NE(CaseWindow().report.nodes[1].Importance(), 1);
}

TEST_F(AssessmentWindow, DeletionsShiftSlotsTheKeptObjectIsFoundAgain) {
  Chain();
  OpenCaseAssessmentFromCommand(input_, Case(1));  // root B
  // Deleting slot 0 shifts B to slot 0 and C to slot 1.
  g_caseGrid.Take(0, 0, 0);
  for (int s = 1; s <= 2; ++s) {
    LoadedCase moved = g_caseGrid.Take(0, 0, s);
    g_caseGrid.Put(0, 0, s - 1, std::move(moved.record), std::move(moved.body));
  }
  RefreshAssessmentsForChangedNode(Case(1));
  EXPECT_EQ(CaseWindow().open, 1);
  EXPECT_EQ(CaseWindow().root.slot, 0);
  EXPECT_EQ(CaseWindow().report.nodes[0].Importance(), 4);
  // The root itself deleted: the window closes. No input is at hand there,
  // so the focus it held goes back through the main view's hook.
  static InputState* mainView;
  mainView = &input_;
  g_boardHooks.restoreFocus = [] { RestoreFocus(*mainView); };
  ASSERT_EQ(input_.focusRegion, CASE_ASSESSMENT);
  g_caseGrid.Take(0, 0, 0);
  RefreshCaseAssessment();
  EXPECT_EQ(CaseWindow().open, 0);
  EXPECT_LT(FindOpenPanel(CASE_ASSESSMENT), 0);
  EXPECT_EQ(input_.focusRegion, REGION_NONE);
}

TEST_F(AssessmentWindow, DeletedProblemClosesUnloadedBoardGivesEmptyReport) {
  Chain();
  AddProblem(0, "P0", {Case(0)});
  AddProblem(1, "P1", {Case(1), Case(1), Case(2)});
  OpenProblemAssessmentFromCommand(input_, 1, 1);
  ASSERT_EQ(ProblemWindow().report.nodeCount, 2);  // named twice, collected once
  // Problem 0 deleted: problem 1 moves to index 0 and is found there.
  g_problemTable.records[0] = std::move(g_problemTable.records[1]);
  RefreshProblemAssessment();
  EXPECT_EQ(ProblemWindow().open, 1);
  EXPECT_EQ(ProblemWindow().index, 0);
  g_problemTable.records[0].reset();
  RefreshProblemAssessment();
  EXPECT_EQ(ProblemWindow().open, 0);

  // A whiteboard assessment whose board is gone shows the empty report.
  OpenProblemAssessmentFromCommand(input_, 2, 0);
  EXPECT_EQ(ProblemWindow().report.nodeCount, 0);  // no board record loaded at all
  RefreshProblemAssessment();
  EXPECT_EQ(ProblemWindow().open, 1);
  EXPECT_EQ(ProblemWindow().report.nodeCount, 0);
  EXPECT_EQ(ProblemWindow().statusBar->row(10)[100], 0xff525344u);
}

TEST_F(AssessmentWindow, HighlightsMarkBothOpenWindowsTogether) {
  // A timeline whose entry i is case i.
  CTimelinePanel timeline;
  for (int i = 0; i < 8; ++i) {
    TimelineBinding binding{};
    binding.ref = Case(i);
    timeline.entries.push_back(binding);
  }
  timeline.highlight.assign(timeline.entries.size(), 0.0f);
  g_timelinePanel = &timeline;
  auto marked = [&timeline] {
    std::vector<int> entries;
    for (size_t i = 0; i < timeline.highlight.size(); ++i)
      if (timeline.highlight[i] > 0.0f) entries.push_back(static_cast<int>(i));
    return entries;
  };
  Chain();
  Add(Case(6), 3, NODE_EVENT, STATUS_NONE, "K");
  AddProblem(0, "P", {Case(6)});
  OpenCaseAssessmentFromCommand(input_, Case(0));
  const std::vector<int> caseMarks = marked();
  EXPECT_EQ(caseMarks.size(), 2u);  // A, B
  OpenProblemAssessmentFromCommand(input_, 1, 0);
  std::vector<int> both = caseMarks;
  both.push_back(6);
  std::sort(both.begin(), both.end());
  EXPECT_EQ(marked(), both);  // K, then A and B again
  CaseWindow().Close(input_);
  EXPECT_EQ(marked(), std::vector<int>{6});  // only the problem window's key node
  g_timelinePanel = nullptr;
}

// Section (1)'s heading names the case or problem as it is called when the
// report is painted: a rename followed by a refresh reads as a window
// opened afresh reads. The title bar keeps the name it was opened with.
TEST_F(AssessmentWindow, HeadingNamesTheAssessedObjectAsItIsNow) {
  Chain();
  ProblemRecord& problem = AddProblem(0, "P", {Case(0)});
  auto heading = [](const CAssessmentWindow& w) {
    std::vector<color_t> strip;
    for (int y = 15; y < 45; ++y)
      for (int x = 0; x < 400; ++x) strip.push_back(getpixel(x, y, w.pageImage.get()));
    return strip;
  };
  struct Row {
    const char* name;
    bool caseWindow;
    std::function<void()> open;
    char* field;
    size_t size;
  } rows[] = {
      {"case", true, [this] { OpenCaseAssessmentFromCommand(input_, Case(0)); }, a_->title,
       sizeof a_->title},
      {"problem", false, [this] { OpenProblemAssessmentFromCommand(input_, 1, 0); }, problem.name,
       sizeof problem.name},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CAssessmentWindow& w = row.caseWindow ? CaseWindow() : ProblemWindow();
    w.LoadImages();  // the page image the main view has it make
    row.open();
    const std::string title = w.title;
    const std::vector<color_t> before = heading(w);
    std::snprintf(row.field, row.size, "Renamed");
    w.Refresh();
    const std::vector<color_t> renamed = heading(w);
    EXPECT_EQ(w.title, title);
    row.open();
    EXPECT_TRUE(renamed != before);
    EXPECT_TRUE(renamed == heading(w));
  }
}

// Relative luminance contrast of two colours (1 to 21).
double Contrast(color_t a, color_t b) {
  auto lum = [](color_t c) {
    auto ch = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * ch((c >> 16) & 255) + 0.7152 * ch((c >> 8) & 255) + 0.0722 * ch(c & 255);
  };
  const double x = lum(a), y = lum(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The title beside the tabs reads clearly on the header of either skin:
// its strongest pixel stands out from the header by at least 4.5 : 1.
TEST_F(AssessmentWindow, TitleStandsOutFromTheHeaderInBothSkins) {
  Chain();
  for (int skin : {2, 3}) {
    SCOPED_TRACE(skin);
    UseSkin(skin);
    OpenCaseAssessmentFromCommand(input_, Case(0));
    CAssessmentWindow& w = CaseWindow();
    w.LoadImages();
    w.BuildTitleBar();
    std::unique_ptr<IMAGE> frame(newimage(g_window.width, g_window.height));
    settarget(frame.get());
    w.Draw();
    settarget(nullptr);
    const int tx = w.x + w.tabX[kAssessmentTabs - 1] + 80, ty = w.y + 21;
    const color_t header = getpixel(tx - 4, ty + 8, frame.get());
    double best = 1;
    for (int y = ty; y < ty + 18; ++y)
      for (int x = tx; x < tx + 60; ++x) best = std::max(best, Contrast(getpixel(x, y, frame.get()), header));
    EXPECT_GE(best, 4.5);
    savepng(frame.get(), ShotPath(skin == 3 ? "assessment_title_white.png" : "assessment_title_stars.png").c_str());
    w.Close(input_);
  }
}

}  // namespace
}  // namespace analysistest
