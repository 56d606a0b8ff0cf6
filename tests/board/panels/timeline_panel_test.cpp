#include <gtest/gtest.h>

#include "board/cases/case_lifecycle.h"
#include "board/panels/timeline_panel.h"
#include "board/state/board_views.h"
#include "panels_fixture.h"
#include "shot_path.h"

namespace {

constexpr uint32_t kDayMs = 24u * 3600u * 1000u;

class TimelinePanel : public PanelsTest {
 public:
  void SetUp() override {
    PanelsTest::SetUp();
    g_window.width = 800;
    g_window.height = 600;
  }
  // Cases a, b on one day and c on the next, cards loaded.
  void MakeThreeDays(ManualClock& clock) {
    a_ = AddBoundCase("甲");
    b_ = AddBoundCase("乙");
    clock.Advance(kDayMs);
    c_ = AddBoundCase("丙");
    ASSERT_EQ(LoadBoardViews(1, Ref(0)), kBoardViewsLoaded);
  }
  static void AddLink(int from, int to, uint16_t closeness) {
    CaseRecord* r = Record(from);
    r->links.keys[r->linkCount] = Record(to)->ownKey;
    r->links.targets[r->linkCount] = Ref(to);
    r->links.attributes[r->linkCount].closeness = closeness;
    ++r->linkCount;
  }
  int a_ = 0, b_ = 0, c_ = 0;
};

TEST_F(TimelinePanel, DaysGroupBehindTheirLabel) {
  ManualClock clock;
  MakeThreeDays(clock);
  struct Case {
    int32_t labelWidth, thirdX;
  };
  // The next day starts at the group's start + label width, or 16 px after
  // the slot that follows the group when the group reaches past that.
  for (const Case& c : {Case{60, 60}, Case{30, 64}}) {
    CTimelinePanel panel;
    panel.labelWidth = c.labelWidth;
    panel.SelectCase(0, 0, 0, a_);
    ASSERT_EQ(panel.entries.size(), 3u);
    EXPECT_EQ(panel.entryX[0], 0);
    EXPECT_EQ(panel.entryX[1], 24);
    EXPECT_EQ(panel.entryX[2], c.thirdX);
    EXPECT_EQ(panel.entryY[2], kTimelineHeight / 2 + 31);
    EXPECT_EQ(panel.selectedEntry, 0);
    EXPECT_EQ(panel.scroll, 400);
  }
}

TEST_F(TimelinePanel, CurvesRunFromTheSelectedCaseToEachLink) {
  ManualClock clock;
  MakeThreeDays(clock);
  AddLink(b_, a_, 1);
  AddLink(b_, a_, 0);
  AddLink(b_, c_, 0);
  CTimelinePanel panel;
  panel.labelWidth = 60;
  panel.SelectCase(0, 0, 0, b_);
  ASSERT_EQ(panel.curves.size(), 3u);
  EXPECT_EQ(panel.curves[0].attribute, 1);
  const TimelineCurve& left = panel.curves[0];
  EXPECT_FLOAT_EQ(left.x[0], 24 + 6);
  EXPECT_FLOAT_EQ(left.y[0], 94);
  EXPECT_NEAR(left.x[kTimelineCurveSamples - 1], 0 + 6, 0.01);
  EXPECT_NEAR(left.y[kTimelineCurveSamples - 1], 94, 0.01);
  // Halfway the curve stands high above the band: 94/8 - 3 x 30/8.
  EXPECT_NEAR(left.y[37], 12.25, 0.01);
  EXPECT_NEAR(panel.curves[2].x[kTimelineCurveSamples - 1], 60 + 6, 0.01);
}

TEST_F(TimelinePanel, NothingChangesWhileABoardLoads) {
  ManualClock clock;
  MakeThreeDays(clock);
  CTimelinePanel panel;
  panel.SelectCase(0, 0, 0, a_);
  SetBoardLoadProgress(50);
  panel.SelectCase(0, 0, 0, c_);
  panel.Refresh();
  EXPECT_EQ(panel.selectedEntry, 0);
  EXPECT_EQ(panel.entries.size(), 3u);
  SetBoardLoadProgress(100);
  panel.Refresh();
  EXPECT_TRUE(panel.entries.empty());
  EXPECT_EQ(panel.selected[1], -1);
  EXPECT_EQ(panel.FindEntry(0, 0, a_), -1);
}

TEST_F(TimelinePanel, RebindingBindsEachFramesCasesUnderTheirOwnFrame) {
  AddBoundCase("零");
  const int inFrameOne = AddBoundCase("一", 1, 1);
  const ObjectKey key = Record(inFrameOne, 1, 1)->ownKey;
  TimelineBindings* b = GetTimelineBindings(key.year, key.month);
  ASSERT_NE(b, nullptr);
  const int entry = FindTimelineEntry(&key);
  ASSERT_GE(entry, 0);
  b->slots[entry].ref.frame = 0;  // as a rebinding under frame 0 left it
  RebindTimelineMonth(key);
  const TimelineBinding& bound = b->slots[entry];
  EXPECT_EQ(bound.boundFlag, 0);
  EXPECT_EQ(bound.ref.frame, 1);
  EXPECT_EQ(bound.ref.board, 1);
  EXPECT_EQ(bound.ref.slot, inFrameOne);
}

TEST_F(TimelinePanel, DrawsEntriesDayMarksAndCurves) {
  ManualClock clock;
  MakeThreeDays(clock);
  AddLink(b_, a_, 1);
  AddLink(b_, c_, 0);
  for (int skin : {2, 3}) {
    SetSkin(skin);
    CTimelinePanel panel;
    panel.SelectCase(0, 0, 0, b_);
    // The band lies over the board; a frame taller than the window shows
    // that nothing is drawn below the panel.
    const color_t board = skin == 3 ? 0xFFFFFFFF : 0xFF2D393E;
    IMAGE frame(800, 640);
    frame.Reset(800, 640, board);
    panel.Draw(&frame);
    for (int x = 0; x < 800; x += 5) ASSERT_EQ(getpixel(x, g_window.height, &frame), board) << x;
    const std::string path = ShotPath("timeline_skin" + std::to_string(skin) + ".png");
    savepng(&frame, path.c_str());
    // The band lies under the lower part of the panel.
    EXPECT_NE(getpixel(5, 600 - 20, &frame), board);
    // The selected entry wears its ring: pixels around the icon change.
    ASSERT_GE(panel.selectedEntry, 0);
    const int ex = panel.x0 + panel.entryX[panel.selectedEntry] + panel.scroll;
    const int ey = panel.y0 + panel.entryY[panel.selectedEntry];
    const color_t beside = getpixel(ex + 60, ey + 6, &frame);
    int ring = 0;
    for (int yy = ey - 4; yy < ey + 18; ++yy)
      for (int xx : {ex - 5, ex - 4, ex - 3, ex + 15, ex + 16}) ring += getpixel(xx, yy, &frame) != beside;
    EXPECT_GT(ring, 0);
    // After a refresh only the band is drawn.
    panel.Refresh();
    IMAGE empty(800, 600);
    panel.Draw(&empty);
    const uint32_t band = getpixel(700, 600 - 20, &empty);
    for (int x = 300; x < 500; x += 7) EXPECT_EQ(getpixel(x, 600 - 32, &empty), band) << x;
  }
}

// Deleting a case that is not the selected one still rebuilds the list: it
// no longer shows the deleted case, every entry names the case at its place,
// and drawing follows no pointer to the deleted record.
TEST_F(TimelinePanel, DeletionsRebuildTheListAroundTheSameSelection) {
  ManualClock clock;
  MakeThreeDays(clock);
  const int other = AddBoundCase("丁", 1);
  AddBoundCase("戊", 1);
  CTimelinePanel panel;
  g_timelinePanel = &panel;
  const int32_t front = g_caseViewOrder[0];
  panel.SelectCase(0, 0, 0, front);
  ASSERT_EQ(panel.entries.size(), 5u);
  struct Deletion {
    const char* title;
    bool shown;
  };
  for (const Deletion& d : {Deletion{"乙", true}, Deletion{"丁", false}}) {
    int slot = -1;
    for (const TimelineBinding& e : panel.entries)
      if (std::string(e.title) == d.title) slot = e.ref.slot;
    ASSERT_GE(slot, 0);
    if (d.shown) {
      ASSERT_NE(slot, front);
      ASSERT_EQ(DeleteShownCase(slot, 0, 0), kLifecycleOk);
    } else {
      ASSERT_EQ(DeleteCase(Ref(other, 1)), kLifecycleOk);
    }
    for (const TimelineBinding& e : panel.entries) {
      EXPECT_STRNE(e.title, d.title);
      EXPECT_EQ(e.record, GetCaseRecord(e.ref)) << e.title;
    }
    ASSERT_GE(panel.selectedEntry, 0);
    EXPECT_EQ(panel.entries[panel.selectedEntry].record, GetCaseRecord(Ref(g_caseViewOrder[0])));
    IMAGE frame(800, 640);
    panel.Draw(&frame);
  }
  EXPECT_EQ(panel.entries.size(), 3u);
  g_timelinePanel = nullptr;
}

}  // namespace
