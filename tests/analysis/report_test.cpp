// Chart figures, the sentry band, the status bar, resources, row heights,
// the window frame's input, and screenshots of both windows.
#include <climits>
#include <string>
#include <vector>

#include "analysis/assessment_charts.h"
#include "analysis/related_set.h"
#include "analysis/report_layout.h"
#include "board/panels/right_bar.h"
#include "platform/codec.h"
#include "platform/image.h"
#include "platform/blit.h"
#include "shot_path.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "window_fixture.h"

namespace analysistest {
namespace {

// A press and its release at one point, as the window sees the release's frame.
PointerFrame Click(int x, int y) { return {x, y, false, true, x, y}; }

// Fixture for the report tests; Star turns its list of importances into cases 0..n-1 on board 0,
// with case 0 as the root and every later case linked from it, so a walk from case 0 reaches them
// all.
class Report : public WindowTest {
 protected:
  // n unlinked cases of the given importances, a star from case 0.
  void Star(std::initializer_list<int> importances, int16_t type = NODE_EVENT) {
    int i = 0;
    CaseRecord* root = nullptr;
    for (int imp : importances) {
      // The status cycles through i % 4, so a star of four or more cases covers all four statuses.
      CaseRecord& r = Add(Case(i), static_cast<int16_t>(imp), type, static_cast<uint8_t>(i % 4));
      r.ownKey.serial = static_cast<uint16_t>(i);
      // The first importance becomes the root, and it is never linked to itself; each later case
      // gets one link from the root.
      if (i == 0) root = &r;
      else Link(*root, Case(i));
      ++i;
    }
  }
};

TEST_F(Report, ChartScalesFollowTheWindowsRules) {
  // Under rule A the scale times M gives 300 for M = 5 (5 × 60) and 262.5 for M = 7 (7 × 37.5);
  // rule B gives different steps for the same M.
  EXPECT_EQ(ChartScale(ScaleRule::kA, 5), 60);
  EXPECT_EQ(ChartScale(ScaleRule::kA, 7), 37.5f);
  EXPECT_EQ(ChartScale(ScaleRule::kB, 0), 60);
  EXPECT_EQ(ChartScale(ScaleRule::kB, 3), 75);
  // Case window, M = 7: levels 37.5 apart; actual 7.0 by the formula above level 4.
  Star({7});
  OpenCaseAssessmentFromCommand(input_, Case(0));
  const AssessmentReport& r = CaseWindow().report;
  // Seven steps of 37.5 make 262.5, the level at index 1.
  EXPECT_FLOAT_EQ(r.levels[1], 262.5f);
  const int radius = static_cast<int>(BubbleSize(7) * 0.5f);
  // The bubble is placed its truncated half size above y 37, so a larger actual moves its top edge
  // up.
  EXPECT_EQ(r.category.columns[2].y[0], 37 - radius);
  // A single node: its bubble at x 10.
  EXPECT_EQ(r.category.columns[2].x[0], 10);
}

TEST_F(Report, DateChartUsesItsOwnScaleForTenths) {
  // Case window, M = 3: the date chart (rule B) has o = 75, so a node of
  // actual 2.5 sits 37 px above level 2 of the category table, not 30.
  Add(Case(0), 3);
  // Add gives slot 1 day 2, and this moves it to day 9, so the two cases fall on different dates
  // with case 0 first.
  Add(Case(1), 2).ownKey.day = 9;
  AssessmentReport r;
  r.nodeCount = 2;
  r.nodes[0].node = Case(0), r.nodes[0].actual = 3.0f;
  r.nodes[1].node = Case(1), r.nodes[1].actual = 2.5f;
  // The category chart (rule A, 990 px content) has to run first, because the timeline reads the
  // levels it sets.
  BuildCategoryChart(r, ScaleRule::kA, 990);
  EXPECT_FLOAT_EQ(r.levels[2], 180);
  BuildTimeline(r, ScaleRule::kB, 990, -1);
  ASSERT_EQ(r.dates.dateCount, 2);
  const DateEntry& e = r.dates.entries[1];
  ASSERT_EQ(e.node, 1);
  const int radius = static_cast<int>(BubbleSize(2.5f) * 0.5f);
  // Worked: the half step under rule B is 0.5 × 75 = 37.5, truncated to 37, so the bubble's top is
  // radius + 37 above level 2 at 180.
  EXPECT_EQ(e.y, 180 - (radius + 37));
  // The second of the two dates sits halfway across the 870 px span (990 − 120): 10 + 435 = 445.
  EXPECT_EQ(e.x, 10 + (990 - 120) / 2);
  // The first label is the earliest date, case 0's day 1 from Add.
  EXPECT_EQ(std::string(r.dates.firstLabel), "2024.1.1");
}

TEST_F(Report, NoNodeInAnyChartLeavesThemEmpty) {
  // Type 77 matches no chart column, so nodes are still collected but no column, date or band gets
  // any.
  Star({1, 2, 3}, 77);  // a NodeType of none of the five columns
  OpenCaseAssessmentFromCommand(input_, Case(0));
  const AssessmentReport& r = CaseWindow().report;
  EXPECT_EQ(r.nodeCount, 3);
  for (const ChartColumn& c : r.category.columns) EXPECT_EQ(c.count, 0);
  EXPECT_EQ(r.dates.dateCount, 0);
  EXPECT_EQ(r.dates.bandFound, 0);
  // Every section from progress to relations must paint even when all its charts are empty.
  for (int tab = kTabProgress; tab <= kTabRelations; ++tab) {  // every section paints
    CaseWindow().currentTab = tab;
    CaseWindow().LoadImages();
    CaseWindow().PaintReport();
  }
}

TEST_F(Report, SortIsAscendingAndStable) {
  DateChart d;
  // Worked: keys 5,3,5,1,3 sort to 1,3,3,5,5, and equal keys keep their input order (node 1 before
  // 4, node 0 before 2), which is what makes the sort stable.
  const int64_t keys[] = {5, 3, 5, 1, 3};
  for (int i = 0; i < 5; ++i) d.entries[i] = DateEntry{i, keys[i], 0, 0};
  d.dateCount = 5;
  SortTimeline(d);
  const int order[] = {3, 1, 4, 0, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.entries[i].node, order[i]) << i;
}

// One sentry on 2024-01-10, checked against three dates drawn at x 10, 110 and 210.
TEST_F(Report, SentryBandCases) {
  g_sentryTable.root.count = 1;
  SentryRecord& s = g_sentryTable.records[0];
  std::memset(&s, 0, sizeof s);
  s.date.year = 2024, s.date.month = 1, s.date.day = 10;
  struct Row {
    int32_t before, after;
    uint8_t found;
    int32_t start, end;  // -1: not checked
  };
  AssessmentReport r;
  r.dates.dateCount = 3;
  const int64_t days[3] = {20240105, 20240110, 20240120};
  for (int i = 0; i < 3; ++i) r.dates.entries[i] = DateEntry{i, days[i], 10 + 100 * i, 0};
  const Row rows[] = {
      {0, 0, 1, 110, 210},      // the middle day only
      {1, 1, 1, 110, 210},
      {30, 30, 1, 10, 870},     // before the first to after the last
  };
  for (const Row& row : rows) {
    s.daysBefore = row.before;
    s.daysAfter = row.after;
    MapSentryBand(r, 0, 990);
    EXPECT_EQ(r.dates.bandFound, row.found) << row.before;
    EXPECT_EQ(r.dates.bandStart, row.start) << row.before;
    EXPECT_EQ(r.dates.bandEnd, row.end) << row.before;
  }
  MapSentryBand(r, -1, 990);  // no selected sentry
  EXPECT_EQ(r.dates.bandFound, 0);
  // The sentry table is global, so its count is reset here; otherwise later tests would see this
  // sentry.
  g_sentryTable.root.count = 0;
}

TEST_F(Report, StatusBarSegments) {
  AssessmentReport r;
  ImagePtr bar(newimage(200, 20));
  r.nodeCount = 4;
  r.statusCounts[STATUS_GOOD] = 1;
  r.statusCounts[STATUS_SERIOUS] = 1;
  r.statusCounts[STATUS_WARNING] = 1;
  r.statusCounts[STATUS_NONE] = 1;
  // Four nodes with one status each share the 200 px bar equally, so the segments start at 0, 50,
  // 100 and 150; pixel 25 falls in the first segment, pixel 175 in the last, and the top row is
  // black.
  BuildStatusBar(r, bar.get(), false);
  EXPECT_EQ(r.segmentStart[1], 50);
  EXPECT_EQ(r.segmentStart[2], 100);
  EXPECT_EQ(r.segmentStart[3], 150);
  EXPECT_EQ(bar->row(10)[25], 0xff22b14cu);
  EXPECT_EQ(bar->row(10)[175], 0xff626262u);
  EXPECT_EQ(bar->row(0)[0], 0xff000000u);
  // With the last argument true the colours change; pixel 75 lies in the second segment.
  BuildStatusBar(r, bar.get(), true);
  EXPECT_EQ(bar->row(10)[75], 0xffc50f19u);
}

TEST_F(Report, ResourceSumsAndBars) {
  struct Value {
    int slot;
    const char* name;
    int32_t value;
  };
  struct Row {
    const char* what;
    std::vector<Value> values;
    std::vector<std::pair<int32_t, int32_t>> sumsAndBars;
  };
  const Row rows[] = {
      {"same name adds up", {{0, "钱", 30}, {1, "钱", 70}, {1, "人", 50}}, {{100, 500}, {50, 250}}},
      {"nothing positive: no bars", {{0, "a", 0}, {1, "b", -5}}, {{0, 0}, {-5, 0}}},
      {"sums near the limit saturate", {{0, "x", INT_MAX}, {1, "x", INT_MAX}, {1, "y", 1}}, {{INT_MAX, 500}, {1, 0}}},
  };
  for (const Row& row : rows) {
    // Each row starts from an empty grid, so cases 0 and 1 can be added again.
    ClearWorkspaceStores();
    AssessmentReport r;
    Add(Case(0));
    Add(Case(1));
    for (const Value& v : row.values) {
      CaseRecord* rec = GetCaseRecord(Case(v.slot));
      // The name goes into the next free value slot, cut to its 16 bytes.
      std::snprintf(rec->valueNames[rec->valueCount], 16, "%s", v.name);
      rec->values[rec->valueCount++] = v.value;
    }
    Link(*GetCaseRecord(Case(0)), Case(1));
    RelatedWalk walk;
    // The walk from case 0 follows the link into case 1, so values of both cases are summed.
    CollectNodes(r, walk, Case(0));
    BuildResourceTable(r);
    ASSERT_EQ(r.resourceCount, static_cast<int>(row.sumsAndBars.size())) << row.what;
    for (size_t i = 0; i < row.sumsAndBars.size(); ++i) {
      EXPECT_EQ(r.resources[i].sum, row.sumsAndBars[i].first) << row.what;
      EXPECT_EQ(r.resources[i].bar, row.sumsAndBars[i].second) << row.what;
    }
  }
}

TEST_F(Report, KeyRowsAre50Or56PixelsHigh) {
  Star({3, 3});
  Add(Case(2), 0, NODE_PERSON);
  Link(*GetCaseRecord(Case(1)), Case(2));  // key node 1 links to a person
  OpenCaseAssessmentFromCommand(input_, Case(0));
  CAssessmentWindow& w = CaseWindow();
  EXPECT_EQ(w.report.keyCount, 2);
  // The key row of node 1 is 56 px, because that node links to a person, and node 0's row is 50
  // px; both rows start at 495.
  EXPECT_EQ(w.report.keyRowsEnd, 495 + 56 + 50);
  // Section 2 starts 35 px below the 106 px of key rows.
  EXPECT_EQ(w.sectionY[2], 495 + 106 + 35);
  EXPECT_EQ(w.sectionY[7], w.report.keyRowsEnd + 2120);
  // The problem window was never opened, so its section offsets stay at zero.
  EXPECT_EQ(ProblemWindow().sectionY[7], 0);
}

TEST_F(Report, HugeImportanceDrawsClippedDiscs) {
  // −1 stored in the int16 importance is read as 65535; nothing links back, so the actual equals
  // it.
  Star({-1, 4});  // 65535 read unsigned
  OpenCaseAssessmentFromCommand(input_, Case(0));
  CAssessmentWindow& w = CaseWindow();
  EXPECT_FLOAT_EQ(w.report.nodes[0].actual, 65535);
  // Every chart tab must paint a bubble that large, clipped, without failing.
  for (int tab = kTabCategory; tab <= kTabCognition; ++tab) {
    w.currentTab = tab;
    w.PaintReport();
  }
}

TEST_F(Report, FramePositionAndInput) {
  Star({3, 1});
  OpenCaseAssessmentFromCommand(input_, Case(0));
  CAssessmentWindow& w = CaseWindow();
  struct Clamp {
    int px, py, x, y;
  };
  const Clamp clamps[] = {
      {-1030, 300, 91 - 1050, 300},  // only 20 px left: back far enough to show both title buttons
      {100, 120, 100, 112},
      {100, 130, 100, 130},
      {1250, 790, 1280 - 1050, 770},  // the close button at the main window's right edge
  };
  for (const Clamp& c : clamps) {
    w.ClampPosition(c.px, c.py);
    EXPECT_EQ(w.x, c.x) << c.px;
    EXPECT_EQ(w.y, c.y) << c.py;
  }
  w.ClampPosition(100, 150);
  // Minimise through the button: the hit rectangle shrinks to the title bar.
  w.OnMouse(input_, Click(w.minimiseButton.x + 5, w.minimiseButton.y + 5));
  EXPECT_EQ(w.minimised, 1);
  // Minimised, the window's hit rectangle in the panel table is titleWidth wide and 32 px high.
  EXPECT_EQ(g_panelTable[CASE_ASSESSMENT].x1 - g_panelTable[CASE_ASSESSMENT].x0, w.titleWidth);
  EXPECT_EQ(g_panelTable[CASE_ASSESSMENT].y1 - g_panelTable[CASE_ASSESSMENT].y0, 32);
  EXPECT_EQ(w.closeButton.x, w.x + w.titleWidth - 46);
  w.OnMouse(input_, Click(w.minimiseButton.x + 5, w.minimiseButton.y + 5));
  EXPECT_EQ(w.minimised, 0);
  // Restoring puts the close button back 46 px inside the full 1050 px width.
  EXPECT_EQ(w.closeButton.x, w.x + 1050 - 46);
  // Wheel up moves the content down; a tab click scrolls its section to the top.
  w.OnWheel(120);
  EXPECT_EQ(w.scrollY, 100);
  w.OnMouse(input_, Click(w.x + w.tabX[kTabResources] + 5, w.y + 25));
  EXPECT_EQ(w.currentTab, kTabResources);
  EXPECT_EQ(w.scrollY, -w.sectionY[kTabResources]);
  // Resize to 300 x 50: at least titleWidth x 100.
  EXPECT_EQ(w.OnDrag(input_, w.x + 1048, w.y + 578, 0, 0, kDragStep), 1);
  w.OnDrag(input_, w.x + 300, w.y + 50, 0, 0, kDragStep);
  w.EndResize(input_, w.x + 300, w.y + 50);
  // A 300 × 50 request is held to at least titleWidth wide and 100 high, while the content width
  // stays 990.
  EXPECT_EQ(w.width, std::max(300, w.titleWidth));
  EXPECT_EQ(w.height, 100);
  EXPECT_EQ(w.contentWidth, 990);
  // Moving by the title bar, then dropping at y 120: back at 112.
  w.width = 1050, w.height = 580;
  w.LoadImages();
  w.ClampPosition(100, 200);
  EXPECT_EQ(w.OnDrag(input_, w.x + 20, w.y + 10, 0, 0, kDragStep), 1);
  EXPECT_EQ(w.OnDrag(input_, w.x + 20, w.y + 10, 0, -80, kDragStep), 1);
  EXPECT_EQ(w.OnDrag(input_, w.x + 20, w.y + 10, 0, 0, kDragEnd), 1);
  // Worked: 200 − 80 = 120, and the drop at y 120 ends at 112, as ClampPosition did for the same y
  // above.
  EXPECT_EQ(w.y, 112);
  // The close button closes the window.
  w.OnMouse(input_, Click(w.closeButton.x + 5, w.closeButton.y + 5));
  EXPECT_EQ(w.open, 0);
}

TEST_F(Report, HoverOverABubbleAndAName) {
  Star({3, 1}, NODE_PERSON);
  OpenCaseAssessmentFromCommand(input_, Case(0));
  CAssessmentWindow& w = CaseWindow();
  w.ClampPosition(100, 150);
  w.currentTab = kTabCategory;
  w.scrollY = -w.sectionY[kTabCategory];
  const ChartColumn& col = w.report.category.columns[0];
  const int half = static_cast<int>(BubbleSize(w.report.nodes[col.nodes[0]].actual) / 2);
  // The pointer is put on the bubble's centre: window origin, scroll, the 55/69 content offsets,
  // the column's position and half the bubble.
  const int px = w.x + w.scrollX + 55 + col.x[0] + half;
  const int py = w.y + 69 + w.scrollY + w.report.chartY[0] + col.y[0] + half;
  w.OnMouse(input_, PointerFrame{px, py});
  EXPECT_EQ(w.chartHover[0], 1);
  EXPECT_EQ(w.hoverKind, kChartCategory);
  EXPECT_EQ(w.report.hoveredNode, col.nodes[0]);
  // A name of section (1).
  w.currentTab = kTabProgress;
  w.scrollY = 0;
  ASSERT_GE(w.report.hitEntries.size(), 2u);
  // Entry 1 is the first person in section (1), listed at y 250.
  const ReportHitEntry e = w.report.hitEntries[1];  // the first person
  EXPECT_EQ(e.y, 250);
  w.OnMouse(input_, PointerFrame{w.x + e.x + 2, w.y + 69 + e.y + 2});
  EXPECT_EQ(w.hoveredEntry, 1);
}

// ---- Screenshots ------------------------------------------------------------

// Draws the window on a plain frame, writes the picture and returns its pixels.
std::vector<color_t> Shot(const std::string& name, CAssessmentWindow& w) {
  IMAGE frame(1280, 800);
  // The frame is cleared to the current skin's background so that only the window's own pixels
  // differ.
  frame.Reset(1280, 800, AssessmentWhiteSkin() ? 0xfff3f4f5 : 0xff0b151b);
  settarget(&frame);
  w.Draw();
  // The draw target is reset, because the frame is a local that goes out of scope here.
  settarget(nullptr);
  EXPECT_EQ(savepng(&frame, ShotPath(name + ".png").c_str()), kImageOk);
  return std::vector<color_t>(frame.pixels(), frame.pixels() + 1280 * 800);
}

TEST_F(Report, EveryTabAndTheMinimisedWindowLookTheirOwn) {
  // A small memory: a root with persons, objects, tasks, values and links.
  const char* titles[] = {"项目评审", "张三", "服务器", "预算", "李四", "部署任务", "需求文档", "测试"};
  const int16_t types[] = {NODE_EVENT, NODE_PERSON, NODE_OBJECT, NODE_NONE, NODE_PERSON, NODE_TASK, NODE_OBJECT, NODE_TASK};
  const int16_t imps[] = {3, 2, 4, 1, 3, 2, 0, 4};
  for (int i = 0; i < 8; ++i) {
    CaseRecord& r = Add(Case(i), imps[i], types[i], static_cast<uint8_t>(i % 4), titles[i]);
    r.difficulty = static_cast<int16_t>(i % 3);
    r.cognition = static_cast<int16_t>((i + 1) % 3);
    r.ownKey.day = static_cast<uint8_t>(1 + 3 * i);
    r.ownKey.serial = static_cast<uint16_t>(i);
    std::snprintf(r.valueNames[0], 16, "%s", i % 2 ? "工时" : "费用");
    r.values[0] = 100 * (i + 1);
    r.valueCount = 1;
  }
  CaseRecord* root = GetCaseRecord(Case(0));
  // The root links to cases 1..5 with closeness alternating by i % 2; cases 1 and 2 link back, so
  // the link-back importance rule comes into play.
  for (int i = 1; i < 6; ++i) Link(*root, Case(i), static_cast<uint16_t>(i % 2));
  Link(*GetCaseRecord(Case(1)), Case(0), 1);
  Link(*GetCaseRecord(Case(2)), Case(0), 0);
  Link(*GetCaseRecord(Case(2)), Case(4));
  Link(*GetCaseRecord(Case(3)), Case(6));
  Link(*GetCaseRecord(Case(5)), Case(7));
  auto problem = std::make_unique<ProblemRecord>();
  std::memset(problem.get(), 0, sizeof(ProblemRecord));
  std::snprintf(problem->name, sizeof problem->name, "上线风险");
  problem->elements[0].nodeCount = 5;
  // The problem's first element names cases 2..6, which gives the problem window nodes of its own.
  for (int i = 0; i < 5; ++i) problem->elements[0].nodeRefs[i] = Case(i + 2);
  g_problemTable.records[0] = std::move(problem);
  g_sentryTable.root.count = 1;
  std::memset(&g_sentryTable.records[0], 0, sizeof(SentryRecord));
  g_sentryTable.records[0].date.year = 2024, g_sentryTable.records[0].date.month = 1;
  g_sentryTable.records[0].date.day = 10;
  g_sentryTable.records[0].daysBefore = 4;
  g_sentryTable.records[0].daysAfter = 6;
  // The sentry's window runs from 4 days before the 10th to 6 days after it; the bar is made after
  // the table is filled so that it picks this sentry.
  CRightBar rightBar;  // its first sentry is the selected one
  ASSERT_EQ(rightBar.activeSentry, 0);
  g_rightBar = &rightBar;

  for (int skin : {2, 3}) {
    UseSkin(skin);
    const std::string skinName = skin == 2 ? "stars" : "white";
    OpenCaseAssessmentFromCommand(input_, Case(0));
    OpenProblemAssessmentFromCommand(input_, 1, 0);
    for (CAssessmentWindow* w : {g_caseAssessment, g_problemAssessment}) {
      w->ClampPosition(100, 150);
      w->LoadImages();
      const std::string kind = w == g_caseAssessment ? "case" : "problem";
      // Each tab shows a page of its own, and the minimised window none of them.
      std::vector<std::vector<color_t>> pictures;
      for (int tab = 0; tab < kAssessmentTabs; ++tab) {
        w->OnMouse(input_, Click(w->x + w->tabX[tab] + 5, w->y + 25));
        // A frame with no press follows each click, so the tab is drawn with the pointer resting
        // over it.
        w->OnMouse(input_, PointerFrame{w->x + w->tabX[tab] + 5, w->y + 25});
        pictures.push_back(Shot("assess_" + kind + "_" + skinName + "_" + std::to_string(tab + 1), *w));
      }
      w->OnMouse(input_, Click(w->minimiseButton.x + 5, w->minimiseButton.y + 5));
      pictures.push_back(Shot("assess_" + kind + "_" + skinName + "_minimised", *w));
      w->OnMouse(input_, Click(w->minimiseButton.x + 5, w->minimiseButton.y + 5));
      // Every pair of pictures must differ: the tabs and the minimised window each draw something
      // of their own.
      for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b)
          EXPECT_NE(pictures[a], pictures[b]) << kind << " " << skinName << ": pictures " << a + 1 << " and " << b + 1;
    }
  }
  // g_rightBar points at a local and is cleared before that local goes out of scope; the sentry
  // count is reset for later tests.
  g_rightBar = nullptr;
  g_sentryTable.root.count = 0;
}

}  // namespace
}  // namespace analysistest
