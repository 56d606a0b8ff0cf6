// The data of the four bubble charts (category, date, difficulty,
// cognition), the sentry band of the date chart and the bubble hit test.
// Painting is in report_paint.cpp.
#pragma once

#include "analysis/assessment_report.h"

// How a chart's scale follows the largest actual importance M.
enum class ScaleRule : uint8_t {
  kA,  // 300 / (M + 1) when M > 5, else 60
  kB,  // 60 when M = 0, else 300 / (M + 1)
};
float ChartScale(ScaleRule rule, float maxActual);

// Top edge of a bubble of actual a with the chart's scale o.
int32_t BubbleTop(const AssessmentReport& report, float actual, float o);

void BuildCategoryChart(AssessmentReport& report, ScaleRule rule, int32_t contentWidth);
void BuildDifficultyChart(AssessmentReport& report, int32_t contentWidth);
void BuildCognitionChart(AssessmentReport& report, int32_t contentWidth);
// The date chart; runs SortTimeline and MapSentryBand with the selected
// sentry (-1 none).
void BuildTimeline(AssessmentReport& report, ScaleRule rule, int32_t contentWidth, int sentry);
void SortTimeline(DateChart& chart);
// The selected sentry (-1 none) mapped onto the sorted entries.
void MapSentryBand(AssessmentReport& report, int sentry, int32_t contentWidth);

// Captions of the category columns and the code columns.
extern const char* const kCategoryLabels[5];
extern const char* const kDifficultyLabels[3];
extern const char* const kCognitionLabels[3];

// The chart shown by a tab (2..5), or null.
ColumnChart* ColumnChartOfTab(AssessmentReport& report, int tab);

// Tests the bubbles of the tab's chart against a page point (relative to
// the chart's origin); on the first hit sets its hover and links the paired
// chart. True on a hit.
bool HitBubble(AssessmentReport& report, int tab, int px, int py, int32_t* hoverKind);

float PointDistance(float x1, float y1, float x2, float y2);
