/*
 * Lays out the bubble charts of an assessment report and tests the pointer against them.
 * BuildCategoryChart has to run first: it sorts the report's nodes into five type columns, sets
 * report.maxActual and the five level lines in report.levels, and fills report.category. The
 * difficulty chart, the cognition chart and the timeline then take their nodes only from
 * report.category, and BubbleTop reads the levels. HitBubble uses the stored bubble positions and
 * links a hit to the same node in the paired chart.
 */
#include "analysis/assessment_charts.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "analysis/report_layout.h"
#include "storage/case_grid.h"
#include "storage/sentry_store.h"

// Indexed by column; the order follows kCategoryTypes below.
const char* const kCategoryLabels[5] = {"人", "物", "事件", "无", "任务"};
const char* const kDifficultyLabels[3] = {"简单", "困难", "无法完成"};
const char* const kCognitionLabels[3] = {"未知", "了解", "存疑"};

namespace {

constexpr int16_t kCategoryTypes[5] = {NODE_PERSON, NODE_OBJECT, NODE_EVENT, NODE_NONE, NODE_TASK};

// Nodes whose type is none of the five get -1 and are left out of every chart.
int CategoryColumn(int16_t type) {
  for (int c = 0; c < 5; ++c)
    if (kCategoryTypes[c] == type) return c;
  return -1;
}

// The node's type as its case record holds it now; -1 when it is gone.
int32_t RecordField(const RelatedNode& n, int16_t CaseRecord::*field) {
  const CaseRecord* rec = GetCaseRecord(n.node);
  return rec ? rec->*field : -1;
}

// Places the bubbles of columns laid out left to right; nothing when no
// node fits (no step to divide by).
void PlaceColumns(AssessmentReport& report, ColumnChart& chart, float o, int32_t contentWidth) {
  // Every bubble gets its own x slot across all columns, so the columns sit side by side. For
  // example, contentWidth 720 and 6 nodes give a step of 100, so x runs 10, 110, 210 and so on;
  // the truncated step is added each time, so a fractional part is lost.
  int total = 0;
  for (int c = 0; c < chart.columnCount; ++c) total += chart.columns[c].count;
  if (total == 0) return;
  const float step = static_cast<float>(contentWidth - 120) / static_cast<float>(total);
  int32_t x = 10;
  for (int c = 0; c < chart.columnCount; ++c) {
    ChartColumn& col = chart.columns[c];
    if (col.count > 0) {
      col.labelX = x;
      col.labelY = 340;
    } else if (c > 0) {
      col.labelX = chart.columns[c - 1].labelX;
      col.labelY = chart.columns[c - 1].labelY;
    } else {
      col.labelX = col.labelY = -99;
    }
    for (int r = 0; r < col.count; ++r) {
      col.x[r] = x;
      col.y[r] = BubbleTop(report, report.nodes[col.nodes[r]].actual, o);
      x += static_cast<int32_t>(step);
    }
  }
}

// Clears the count of every column in the array, not only of the first `columns`, so no stale
// column is left over when a chart switches between 5 and 3 columns.
void ResetChart(ColumnChart& chart, int columns) {
  chart.columnCount = columns;
  for (ChartColumn& c : chart.columns) c.count = 0;
  chart.hoverColumn = chart.hoverRow = -1;
}

// Only nodes already placed in the category chart are taken. A code outside 0..2, or -1 for a
// missing record, leaves the node out.
void BuildCodeChart(AssessmentReport& report, ColumnChart& chart, int16_t CaseRecord::*field, int32_t contentWidth) {
  ResetChart(chart, 3);
  if (report.nodeCount == 0) return;
  for (int c = 0; c < 5; ++c) {
    const ChartColumn& from = report.category.columns[c];
    for (int r = 0; r < from.count; ++r) {
      const int32_t v = RecordField(report.nodes[from.nodes[r]], field);
      if (v < 0 || v > 2) continue;
      ChartColumn& to = chart.columns[v];
      to.nodes[to.count++] = from.nodes[r];
    }
  }
  // Always uses rule kA, while BubbleTop reads the levels that BuildCategoryChart computed with
  // the caller's rule.
  PlaceColumns(report, chart, ChartScale(ScaleRule::kA, report.maxActual), contentWidth);
}

// The key's millions part is the day, split into year, month and day digits and printed without
// zero padding, so month 5 prints as "5".
void DateLabel(int64_t key, char (&out)[24]) {
  const int64_t day = key / 1000000;
  std::snprintf(out, sizeof out, "%d.%d.%d", static_cast<int>(day / 10000), static_cast<int>(day / 100 % 100),
                static_cast<int>(day % 100));
}

}  // namespace

// o is the pixel height of one unit of actual. Under kA, M 9 gives 300/10 = 30 and any M up to 5
// gives 60. Under kB, M 2 gives 100.
float ChartScale(ScaleRule rule, float m) {
  if (rule == ScaleRule::kA) return m > 5 ? 300 / (m + 1) : 60;
  return m == 0 ? 60 : 300 / (m + 1);
}

// The integer part of actual picks a level line and the tenths raise the bubble within that level.
// For example, actual 2.3 with o 60 gives levels[2] = 180, which is raised by 3·6 = 18; taking
// away the radius makes the bubble's centre sit at 162. Levels outside 0..4 are computed directly
// with this chart's o.
int32_t BubbleTop(const AssessmentReport& report, float actual, float o) {
  const int32_t l = static_cast<int32_t>(actual * 10);
  const int32_t q = l / 10, t = l % 10;
  const float level = q >= 0 && q <= 4 ? report.levels[q] : 300 - static_cast<float>(q) * o;
  const int32_t r = static_cast<int32_t>(BubbleSize(actual) * 0.5f);
  return static_cast<int32_t>(level) - (r + static_cast<int32_t>(static_cast<float>(t) * (o / 10)));
}

void BuildCategoryChart(AssessmentReport& report, ScaleRule rule, int32_t contentWidth) {
  ResetChart(report.category, 5);
  // Reset before the empty return, so later charts built on an empty report scale with M = 0.
  report.maxActual = 0;
  if (report.nodeCount == 0) return;
  for (int i = 0; i < report.nodeCount; ++i) {
    const int c = CategoryColumn(static_cast<int16_t>(RecordField(report.nodes[i], &CaseRecord::nodeType)));
    if (c < 0) continue;
    ChartColumn& col = report.category.columns[c];
    col.nodes[col.count++] = i;
    if (report.nodes[i].actual > report.maxActual) report.maxActual = report.nodes[i].actual;
  }
  const float o = ChartScale(rule, report.maxActual);
  for (int k = 0; k < 5; ++k) report.levels[k] = 300 - static_cast<float>(k) * o;
  PlaceColumns(report, report.category, o, contentWidth);
}

void BuildDifficultyChart(AssessmentReport& report, int32_t contentWidth) {
  BuildCodeChart(report, report.difficulty, &CaseRecord::difficulty, contentWidth);
}

void BuildCognitionChart(AssessmentReport& report, int32_t contentWidth) {
  BuildCodeChart(report, report.cognition, &CaseRecord::cognition, contentWidth);
}

// An exchange sort into ascending key order. The keys still hold full time stamps here, because
// BuildTimeline divides them only after sorting.
void SortTimeline(DateChart& chart) {
  for (int p = 0; p + 1 < chart.dateCount; ++p)
    for (int j = p + 1; j < chart.dateCount; ++j)
      if (chart.entries[p].key > chart.entries[j].key) std::swap(chart.entries[p], chart.entries[j]);
}

// Entries come from the category chart in column order; nodes whose record is gone are skipped.
// Entries are evenly spaced by rank, not by date. For example, contentWidth 720 and 6 entries give
// a step of 100.
void BuildTimeline(AssessmentReport& report, ScaleRule rule, int32_t contentWidth, int sentry) {
  DateChart& chart = report.dates;
  chart.dateCount = 0;
  chart.firstLabel[0] = chart.lastLabel[0] = '\0';
  chart.hoverEntry = -1;
  for (const ChartColumn& col : report.category.columns)
    for (int r = 0; r < col.count; ++r) {
      const CaseRecord* rec = GetCaseRecord(report.nodes[col.nodes[r]].node);
      if (!rec) continue;
      DateEntry& e = chart.entries[chart.dateCount++];
      e.node = col.nodes[r];
      e.key = ObjectTimeKey(rec->ownKey);
    }
  if (chart.dateCount == 0) {
    // A band found by an earlier computation is not shown over an empty chart.
    chart.bandFound = 0;
    return;
  }
  SortTimeline(chart);
  DateLabel(chart.entries[0].key, chart.firstLabel);
  DateLabel(chart.entries[chart.dateCount - 1].key, chart.lastLabel);
  const float o = ChartScale(rule, report.maxActual);
  const int32_t step = (contentWidth - 120) / chart.dateCount;
  for (int k = 0; k < chart.dateCount; ++k) {
    DateEntry& e = chart.entries[k];
    e.key /= 1000000;
    e.x = 10 + k * step;
    e.y = BubbleTop(report, report.nodes[e.node].actual, o);
  }
  MapSentryBand(report, sentry, contentWidth);
}

// Needs the entries sorted and their keys in days. bandStart is the x of the first entry inside
// the window. bandEnd is the x of the first entry after the window, or contentWidth-120 when the
// window runs to the last entry. When no entry falls inside the window, bandFound stays 0 and the
// start and end keep their earlier values.
void MapSentryBand(AssessmentReport& report, int sentry, int32_t contentWidth) {
  DateChart& chart = report.dates;
  chart.bandFound = 0;
  if (g_sentryTable.root.count == 0 || sentry < 0 || ComputeSentryWindow(sentry) != kSentryOk) {
    chart.bandStart = chart.bandEnd = -1;
    return;
  }
  chart.bandFirstDay = ObjectTimeKey(g_sentryWindow.startStamp) / 1000000;
  chart.bandLastDay = ObjectTimeKey(g_sentryWindow.endStamp) / 1000000;
  DateLabel(chart.bandFirstDay * 1000000, chart.bandFirstLabel);
  DateLabel(chart.bandLastDay * 1000000, chart.bandLastLabel);
  // Half widths of the 12 px captions, used to centre the band labels on their ends.
  chart.bandFirstHalf = MeasureWidth(chart.bandFirstLabel, 12, "宋体") / 2;
  chart.bandLastHalf = MeasureWidth(chart.bandLastLabel, 12, "宋体") / 2;
  bool started = false;
  for (int k = 0; k < chart.dateCount; ++k) {
    const DateEntry& e = chart.entries[k];
    if (!started) {
      if (e.key >= chart.bandFirstDay && e.key <= chart.bandLastDay) {
        chart.bandStart = e.x;
        chart.bandFound = 1;
        started = true;
      }
    } else if (e.key > chart.bandLastDay) {
      chart.bandEnd = e.x;
      return;
    }
  }
  if (started) chart.bandEnd = contentWidth - 120;
}

// Tab 3, the date chart, is not a ColumnChart; HitBubble handles it on its own.
ColumnChart* ColumnChartOfTab(AssessmentReport& report, int tab) {
  switch (tab) {
    case 2: return &report.category;
    case 4: return &report.difficulty;
    case 5: return &report.cognition;
    default: return nullptr;
  }
}

float PointDistance(float x1, float y1, float x2, float y2) {
  const double dx = x1 - x2, dy = y1 - y2;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

namespace {

// A bubble is drawn in a d×d square with its top-left corner at (bx, by). The hit is strictly
// inside the circle around the square's centre, using the truncated half of d.
bool InBubble(const AssessmentReport& report, int node, int bx, int by, int px, int py) {
  const float d = BubbleSize(report.nodes[node].actual);
  const int half = static_cast<int>(d / 2);
  return PointDistance(static_cast<float>(px), static_cast<float>(py), static_cast<float>(bx + half),
                       static_cast<float>(by + half)) < d / 2;
}

bool FindInColumns(const ColumnChart& chart, int node) {
  for (int c = 0; c < chart.columnCount; ++c)
    for (int r = 0; r < chart.columns[c].count; ++r)
      if (chart.columns[c].nodes[r] == node) return true;
  return false;
}

// The pairs are category↔date and difficulty↔cognition. hoveredNode and *hoverKind change only
// when the node is also in the paired chart, and kind names the chart that was hit. hoverKind must
// not be null.
void LinkHoveredBubble(AssessmentReport& report, int chart, int node, int32_t* hoverKind) {
  bool found = false;
  int kind = -1;
  switch (chart) {
    case kChartCategory:
      for (int k = 0; k < report.dates.dateCount && !found; ++k) found = report.dates.entries[k].node == node;
      kind = kChartCategory;
      break;
    case kChartDate: found = FindInColumns(report.category, node), kind = kChartDate; break;
    case kChartDifficulty: found = FindInColumns(report.cognition, node), kind = kChartDifficulty; break;
    case kChartCognition: found = FindInColumns(report.difficulty, node), kind = kChartCognition; break;
  }
  if (!found) return;
  report.hoveredNode = node;
  *hoverKind = kind;
}

}  // namespace

// Pointer x is shifted by 55 to the page's chart origin, and y by that chart's chartY entry (0
// category, 1 date, 2 difficulty, 3 cognition). The first hit in column order wins. A miss leaves
// the earlier hover as it was.
bool HitBubble(AssessmentReport& report, int tab, int px, int py, int32_t* hoverKind) {
  if (tab == 3) {
    DateChart& chart = report.dates;
    const int oy = report.chartY[1];
    for (int k = 0; k < chart.dateCount; ++k) {
      const DateEntry& e = chart.entries[k];
      if (!InBubble(report, e.node, e.x, e.y, px - 55, py - oy)) continue;
      chart.hoverEntry = k;
      LinkHoveredBubble(report, kChartDate, e.node, hoverKind);
      return true;
    }
    return false;
  }
  ColumnChart* chart = ColumnChartOfTab(report, tab);
  if (!chart) return false;
  const int oy = report.chartY[tab == 2 ? 0 : tab == 4 ? 2 : 3];
  const int kind = tab == 2 ? kChartCategory : tab == 4 ? kChartDifficulty : kChartCognition;
  for (int c = 0; c < chart->columnCount; ++c) {
    const ChartColumn& col = chart->columns[c];
    for (int r = 0; r < col.count; ++r) {
      if (!InBubble(report, col.nodes[r], col.x[r], col.y[r], px - 55, py - oy)) continue;
      chart->hoverColumn = c;
      chart->hoverRow = r;
      LinkHoveredBubble(report, kind, col.nodes[r], hoverKind);
      return true;
    }
  }
  return false;
}
