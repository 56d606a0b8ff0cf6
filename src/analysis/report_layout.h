// The report page's own data: the status bar image, the resource table and
// the layout of the page (section positions, chart origins, the table of
// clickable names).
#pragma once

#include <cstdint>

#include "analysis/assessment_report.h"
#include "platform/image.h"

// Fills the 200 x 20 status-bar image from the status counts; white selects
// the WHITE skin's colours.
void BuildStatusBar(AssessmentReport& report, PIMAGE bar, bool white);

// Sums the named values of the nodes by name (at most kReportNodes rows);
// sums are 64-bit, kept saturated to int32; every bar is 0 when the largest
// sum is not above 0.
void BuildResourceTable(AssessmentReport& report);
// The row of that exact name, or -1.
int FindResource(const AssessmentReport& report, const char* name);

// What differs between the two windows' pages.
struct ReportShape {
  bool statusBarEntry;   // an entry over the status bar (case window)
  bool relationSection;  // section (8) (case window)
  NodeRef root;          // the case window's root
};

// sectionY[8] and the report's chart origins, resource origin and hit
// entries.
void LayoutReport(AssessmentReport& report, const ReportShape& shape, int32_t sectionY[8]);

// The image text is measured on when nothing is drawn (the window may not
// be the drawing target yet); main thread only.
PIMAGE MeasureImage();
// Width and height of text in a face and height.
int MeasureWidth(const char* text, int height, const char* face);
int MeasureHeight(const char* text, int height, const char* face);

// Title of a case as the report shows it: empty for a case that is gone.
const char* NodeTitle(const NodeRef& node);
