// Floating problem labels: placing and clamping, the dominant status and the
// colours it gives, dragging, and removing a label from the middle.
#include <array>
#include <string>

#include "bars_fixture.h"
#include "board/panels/right_bar_links.h"
#include "board/state/input_state.h"
#include "storage/problem_store.h"

namespace {

class ProblemLabelsTest : public BarsTest {
 protected:
  // The problem's cases by status as counting them leaves them.
  static void SetCounts(int p, const std::array<int32_t, 4>& counts) {
    g_problemCaseTotals[p] = 0;
    for (int s = 0; s < 4; ++s) g_problemCaseTotals[p] += g_problemStatusCounts[p][s] = counts[s];
  }
  void SetUp() override {
    BarsTest::SetUp();
    for (int p = 0; p < 3; ++p) SetCounts(p, {});
    ClearProblemLabels();
    while (g_problemTable.root.count < 3)
      ASSERT_GE(CreateProblem(("问题" + std::to_string(g_problemTable.root.count)).c_str()), 0);
  }
  static ProblemLabel& Label(int p) { return g_problemLabels[p]; }
  static color_t Fill(int p) { return getpixel(2, 20, Label(p).image); }
};

TEST_F(ProblemLabelsTest, OpeningPlacesAndStoresThePosition) {
  ASSERT_EQ(OpenProblemLabel(0, kLabelNotPlaced, kLabelNotPlaced, 1), kLabelOk);
  EXPECT_EQ(Label(0).x, 500);
  EXPECT_EQ(Label(0).y, 112);  // (500, 100) lies above the tool bar's bottom
  EXPECT_EQ(int{GetProblemRecord(0)->labelX}, 500);
  EXPECT_EQ(int{GetProblemRecord(0)->labelY}, 112);
  EXPECT_EQ(Label(0).right, 500 + Label(0).width);
  EXPECT_EQ(OpenProblemLabel(0, 10, 10, 1), kLabelListed);
  EXPECT_EQ(OpenProblemLabel(100, 10, 10, 1), kLabelBadIndex);
  EXPECT_EQ(ProblemLabelAt(501, 113), 0);
  EXPECT_EQ(ProblemLabelAt(500, 113), -1);  // the edge is outside
  HideProblemLabel(0);
  EXPECT_EQ(ProblemLabelAt(501, 113), -1);
}

TEST_F(ProblemLabelsTest, ClampsOnTheWindowEdges) {
  OpenProblemLabel(0, 600, 400, 1);
  ProblemLabel& label = Label(0);
  const int w = label.width;
  struct Case {
    int x, y, expectX, expectY;
  };
  const Case cases[] = {
      {600, 50, 600, 112},                  // above the bars
      {-w / 2, 400, 110 - w, 400},          // the centre past the left edge
      {1600 - 60, 400, 1600 - 60, 400},     // at the right margin
      {1590, 400, 1600 - 60, 400},          // beyond it
      {600, 900 - 40, 600, 900 - 30},       // near the bottom
      {600, 900 - 48, 600, 900 - 48},       // just fits
  };
  // As a drag's release does it: the label stands at (x, y), then clamps.
  for (const Case& c : cases) {
    label.x = c.x;
    label.y = c.y;
    ClampProblemLabel(label, c.x, c.y);
    EXPECT_EQ(label.x, c.expectX) << c.x << "," << c.y;
    EXPECT_EQ(label.y, c.expectY) << c.x << "," << c.y;
    EXPECT_EQ(int{GetProblemRecord(0)->labelX}, label.x);
    EXPECT_EQ(int{GetProblemRecord(0)->labelY}, label.y);
  }
  // A drag to y = 50 snaps to 112 on release, and the record keeps it.
  label.x = 600;
  label.y = 400;
  label.right = label.x + label.width;
  label.bottom = label.y + label.height;
  ASSERT_EQ(DragProblemLabel(Input(), label, 610, 410, 0, 0, kDragStep), 1);
  EXPECT_EQ(Input().scrollDrag, kRegionLabelBase + 0);
  DragProblemLabel(Input(), label, 610, 60, 0, -350, kDragStep);
  EXPECT_EQ(label.y, 50);
  DragProblemLabel(Input(), label, 610, 60, 0, 0, kDragEnd);
  EXPECT_EQ(label.y, 112);
  EXPECT_EQ(label.dragState, 0);
  EXPECT_EQ(Input().scrollDrag, -1);
  EXPECT_EQ(int{GetProblemRecord(0)->labelY}, 112);
  // A press outside the label does not start a drag.
  EXPECT_EQ(DragProblemLabel(Input(), label, 10, 800, 5, 5, kDragStep), 0);
}

TEST_F(ProblemLabelsTest, DominantStatusAndColours) {
  OpenProblemLabel(0, 600, 400, 1);
  struct Case {
    std::array<int32_t, 4> counts;
    int dominant, colourClass;
    color_t fill;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 2, 0, 0xFF323232},  // ties favour serious; no cases: grey
      {{2, 2, 0, 2}, 3, 3, 0xFFC4BA00},
      {{0, 5, 0, 0}, 1, 1, 0xFF22B14C},
      {{0, 5, 1, 0}, 1, 4, 0xFF5A7E8F},
      {{3, 1, 0, 0}, 0, 0, 0xFF4D4D4D},
      {{1, 1, 1, 1}, 2, 2, 0xFFB9001C},
  };
  for (const Case& c : cases) {
    SetCounts(0, c.counts);
    EXPECT_EQ(DominantProblemStatus(Label(0)), c.dominant);
    RenderProblemLabel(Label(0));
    EXPECT_EQ(Label(0).colourClass, c.colourClass);
    EXPECT_EQ(Fill(0), c.fill) << c.counts[0] << c.counts[1] << c.counts[2] << c.counts[3];
  }
  // The status bar: green, red and yellow shares from the left, grey after.
  SetCounts(0, {2, 1, 1, 0});
  RenderProblemLabel(Label(0));
  const ProblemLabel& l = Label(0);
  const int y = l.height - 3;
  EXPECT_EQ(getpixel(0, y, l.image), 0xFF22B14Cu);
  EXPECT_EQ(getpixel(l.width / 4 + 1, y, l.image), 0xFFB9001Cu);
  EXPECT_EQ(getpixel(l.width - 1, y, l.image), 0xFF616161u);
  ProblemLabelsTest::Shot("labels_plain.png");
}

// Removing problem 1 of 3: the third label moves down whole (position, name,
// images) and nothing is freed twice.
TEST_F(ProblemLabelsTest, RemovingFromTheMiddle) {
  for (int p = 0; p < 3; ++p) OpenProblemLabel(p, 300 + 200 * p, 400, 1);
  const ProblemLabel third = Label(2);
  EXPECT_EQ(RemoveProblemLabel(1), kLabelOk);
  EXPECT_EQ(g_problemLabelOrder.count, 2);
  EXPECT_EQ(g_problemLabelOrder.problems[1], 1);
  EXPECT_EQ(Label(1).problem, 1);
  EXPECT_EQ(Label(1).x, third.x);
  EXPECT_EQ(Label(1).image, third.image);
  EXPECT_EQ(Label(1).width, third.width);
  EXPECT_EQ(Label(2).image, nullptr);
  EXPECT_EQ(Label(2).problem, -1);
  EXPECT_EQ(RemoveProblemLabel(1 + 5), kLabelNotListed);
  ClearProblemLabels();
  EXPECT_EQ(RemoveProblemLabel(0), kLabelBadIndex);
}

// A press on a label behind another brings it to the front of the list,
// where the hit test finds it first.
TEST_F(ProblemLabelsTest, PressRaisesALabel) {
  OpenProblemLabel(0, 600, 400, 1);
  OpenProblemLabel(1, 610, 405, 1);
  EXPECT_EQ(ProblemLabelAt(615, 410), 0);
  EXPECT_FALSE(RaiseProblemLabelAt(10, 800));
  RaiseAndFocusAt(Input(), Label(1).right - 2, Label(1).bottom - 2);  // only label 1 there
  EXPECT_EQ(g_problemLabelOrder.problems[0], 1);
  EXPECT_EQ(ProblemLabelAt(615, 410), 1);
  EXPECT_EQ(RemoveProblemLabel(0), kLabelOk);  // by problem, whatever the order
  EXPECT_EQ(g_problemLabelOrder.count, 1);
  EXPECT_EQ(g_problemLabelOrder.problems[0], 0);
  EXPECT_EQ(Label(0).x, 610);
}

TEST_F(ProblemLabelsTest, Screenshots) {
  for (int p = 0; p < 3; ++p) OpenProblemLabel(p, 300 + 250 * p, 400, 1);
  SetCounts(0, {0, 4, 0, 0});
  SetCounts(1, {1, 3, 1, 1});
  SetCounts(2, {0, 1, 2, 4});
  for (int skin : {SKIN_STARS, SKIN_WHITE}) {
    SetSkin(skin);
    for (int p = 0; p < 3; ++p) RenderProblemLabel(Label(p));
    Shot(("problem_labels_skin" + std::to_string(skin) + ".png").c_str());
  }
}

}  // namespace
