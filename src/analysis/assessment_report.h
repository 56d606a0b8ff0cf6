// The computed data of one assessment window: the collected nodes and what
// is derived from them (actual importance, key nodes, status counts,
// persons, objects), the four bubble charts, the status bar, the resource
// table and the report's clickable names. Filled by the analysis steps in
// a fixed order and read by the painter and the input handlers.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/node_ref.h"

inline constexpr int kReportNodes = 100;

struct RelatedNode {
  NodeRef node;
  uint8_t attributes[16];  // NodeType, Importance, Difficulty, Cognition (int16 each), 8 bytes more
  float actual;            // 0 until computed
  int32_t status;          // CaseStatus at collection
  char name[40];           // left zero here; the assistant's conversations fill it

  int16_t Attribute(int i) const {
    return static_cast<int16_t>(attributes[2 * i] | (attributes[2 * i + 1] << 8));
  }
  int16_t NodeType() const { return Attribute(0); }
  uint16_t Importance() const { return static_cast<uint16_t>(Attribute(1)); }
  int16_t Difficulty() const { return Attribute(2); }
  int16_t Cognition() const { return Attribute(3); }
};

// One column of a bubble chart: nodes (indices into nodes), their bubbles
// and the column label's position.
struct ChartColumn {
  int32_t count = 0;
  int32_t nodes[kReportNodes] = {};
  int32_t x[kReportNodes] = {};
  int32_t y[kReportNodes] = {};
  int32_t labelX = -99, labelY = -99;
};

// A column chart: category (5 columns), difficulty and cognition (3).
struct ColumnChart {
  ChartColumn columns[5];
  int32_t columnCount = 0;
  // The hovered bubble (column, row); -1 none.
  int32_t hoverColumn = -1, hoverRow = -1;
};

struct DateEntry {
  int32_t node = 0;
  int64_t key = 0;  // YYYYMMDDhhmmss, then YYYYMMDD
  int32_t x = 0, y = 0;
};

struct DateChart {
  int32_t dateCount = 0;
  DateEntry entries[kReportNodes];
  char firstLabel[24] = {}, lastLabel[24] = {};
  // The selected sentry's window on the chart.
  uint8_t bandFound = 0;
  int64_t bandFirstDay = 0, bandLastDay = 0;
  char bandFirstLabel[24] = {}, bandLastLabel[24] = {};
  int32_t bandFirstHalf = 0, bandLastHalf = 0;
  int32_t bandStart = -1, bandEnd = -1;
  int32_t hoverEntry = -1;
};

enum AssessmentChart : int32_t {
  kChartCategory = 0,
  kChartDate = 1,
  kChartDifficulty = 3,
  kChartCognition = 4,
};

// One clickable name of the report, in page coordinates.
struct ReportHitEntry {
  int32_t tab;
  float hover;
  NodeRef node;
  int32_t x, y, w, h;
};

struct ResourceRow {
  char name[32];
  int32_t sum;
  int32_t labelWidth;
  int32_t bar;
  int32_t y;
};

struct AssessmentReport {
  // ---- nodes (related_set.cpp) ----
  int32_t nodeCount = 0;
  RelatedNode nodes[kReportNodes] = {};
  float statusCounts[4] = {};
  int32_t personCount = 0, persons[kReportNodes] = {};
  int32_t objectCount = 0, objects[kReportNodes] = {};
  int32_t keyCount = 0, keyNodes[kReportNodes] = {};

  // ---- charts (assessment_charts.cpp) ----
  float maxActual = 0;
  float levels[5] = {};
  ColumnChart category, difficulty, cognition;
  DateChart dates;
  int32_t hoveredNode = -1;
  // Per chart (AssessmentChart): ring of the hovered bubble.
  int32_t ringX[5] = {}, ringY[5] = {}, ringR[5] = {};
  uint8_t ringSet[5] = {};
  char tooltip[200] = {};
  int32_t tooltipX = 0, tooltipY = 0, tooltipW = 0, tooltipH = 0;
  // Chart origins on the page (LayoutReport).
  int32_t chartY[4] = {};  // category, date, difficulty, cognition

  // ---- status bar, resources, hit entries (report_layout.cpp) ----
  int32_t segmentStart[4] = {};  // green, red, yellow, grey
  int32_t resourceCount = 0;
  ResourceRow resources[kReportNodes] = {};
  int64_t resourceLargest = 0;
  int32_t resourceBarX = 0;
  int32_t resourceY = 0;
  int32_t keyRowsEnd = 495;  // B: the y after the last key-node row
  std::vector<ReportHitEntry> hitEntries;
};

// The bubble of a node: size D and the disc's radius.
inline float BubbleSize(float actual) { return (actual + 1) * 5 * 2; }
