// One conversation's analysis: its kind and centre, the cases collected
// around a case centre with their weights, and the six-column report table.
#pragma once

#include <cstdint>

#include "analysis/assessment_report.h"
#include "storage/node_ref.h"

inline constexpr int kTableColumns = 6;
inline constexpr int kTableRows = kReportNodes + 1;  // the header, then one row per node
inline constexpr size_t kCellField = 40;

enum AssistantKind : int32_t {
  kAssistantFreeChat = -1,
  kAssistantCase = 0,
  kAssistantBoard = 1,
  kAssistantProblem = 2,
};

struct ReportTable {
  int32_t rowCount = 0;
  int32_t columnWidth[kTableColumns] = {};
  int32_t rowHeight = 0;
  int32_t tableWidth = 0;
  int32_t tableHeight = 0;
  uint8_t rowClass[kTableRows] = {};  // 0 plain, 3 and 5 highlighted importance
  char cell[kTableRows][kTableColumns][kCellField] = {};
};

struct AssistantSession {
  int32_t kind = kAssistantFreeChat;  // AssistantKind
  // The case; the board in the third word; {0, problem, -1, -1} for a
  // problem; for a free chat whatever the command passed.
  NodeRef centre = {};
  int32_t nodeCount = 0;
  RelatedNode nodes[kReportNodes] = {};
  int32_t keyCount = 0, keyNodes[kReportNodes] = {};
  int32_t objectCount = 0, objects[kReportNodes] = {};
  int32_t personCount = 0, persons[kReportNodes] = {};
  float statusCounts[4] = {};
  ReportTable table;
};
