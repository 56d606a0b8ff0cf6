/*
 * Measures text on one shared 1x1 image and lays out an assessment report: a 200x20 status bar
 * split into status segments, a resource table whose bars scale to at most 500 pixels, and
 * LayoutReport, which fixes section offsets and gathers clickable hit entries by tab. LayoutReport
 * reads the person, object and key-node lists and resourceCount, so it relies on the related_set
 * passes and BuildResourceTable having filled them. Each measure uses the font last set on the
 * shared image.
 */
#include "analysis/report_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/draw.h"
#include "platform/text.h"
#include "storage/case_grid.h"
#include "storage/related_nodes.h"

namespace {

// Row 0 is the normal palette and row 1 is used when white is set; columns are good, serious,
// warning, then the remainder.
constexpr color_t kSegmentColours[2][4] = {
    {0xff22b14c, 0xffb9001c, 0xffc4ba00, 0xff626262},
    {0xff3fe06f, 0xffc50f19, 0xffe8dc00, 0xffaeaeae},
};

struct TextSize {
  int w, h;
};

TextSize Measure(const char* text) { return {textwidth(text, MeasureImage()), textheight(text, MeasureImage())}; }

}  // namespace

PIMAGE MeasureImage() {
  static IMAGE image(1, 1);
  return &image;
}

// The font set here stays on the shared image for later measures.
int MeasureWidth(const char* text, int height, const char* face) {
  setfont(height, 0, face, MeasureImage());
  return textwidth(text, MeasureImage());
}

int MeasureHeight(const char* text, int height, const char* face) {
  setfont(height, 0, face, MeasureImage());
  return textheight(text, MeasureImage());
}

const char* NodeTitle(const NodeRef& node) {
  const CaseRecord* rec = GetCaseRecord(node);
  // An unloaded case gives an empty title.
  return rec ? rec->title : "";
}

void BuildStatusBar(AssessmentReport& report, PIMAGE bar_, bool white) {
  if (!bar_) return;
  const int n = report.nodeCount;
  for (int i = 0; i < 4; ++i) report.segmentStart[i] = 0;
  // With no nodes the whole bar is one flat colour and every segment start stays 0.
  if (n == 0) {
    setfillcolor(0xff525344, bar_);
    bar(0, 0, 200, 20, bar_);
  } else {
    const float N = static_cast<float>(n);
    const float good = report.statusCounts[STATUS_GOOD] / N * 200;
    const float serious = report.statusCounts[STATUS_SERIOUS] / N * 200;
    const float warning = report.statusCounts[STATUS_WARNING] / N * 200;
    const int g = static_cast<int>(good);
    // Boundaries are cumulative and truncated: e.g. 10 nodes with 5 good, 2 serious and 1 warning
    // give 100, 140 and 160, and the grey rest fills 160..200.
    const int h = static_cast<int>(serious + good);
    const int l = static_cast<int>(serious + good + warning);
    const int starts[5] = {0, g, h, l, 200};
    for (int s = 0; s < 4; ++s) {
      report.segmentStart[s] = starts[s];
      setfillcolor(kSegmentColours[white][s], bar_);
      // Segments of zero width are not drawn.
      if (starts[s + 1] > starts[s]) bar(starts[s], 0, starts[s + 1], 20, bar_);
    }
  }
  for (auto [x, y] : {std::pair{0, 0}, {0, 19}, {199, 0}, {199, 19}}) putpixel(x, y, 0xff000000, bar_);
}

int FindResource(const AssessmentReport& report, const char* name) {
  for (int r = 0; r < report.resourceCount; ++r)
    if (std::strncmp(report.resources[r].name, name, sizeof report.resources[r].name) == 0) return r;
  return -1;
}

void BuildResourceTable(AssessmentReport& report) {
  // Sums are indexed by resource row and widened to 64 bits while adding.
  int64_t sums[kReportNodes] = {};
  report.resourceCount = 0;
  for (int i = 0; i < report.nodeCount; ++i) {
    const CaseRecord* rec = GetCaseRecord(report.nodes[i].node);
    if (!rec) continue;
    const int values = std::min<int>(rec->valueCount, kNamedValues);
    for (int k = 0; k < values; ++k) {
      char name[32] = {};
      std::memcpy(name, rec->valueNames[k], sizeof rec->valueNames[k]);  // 16 bytes, bounded
      // Terminates right after the copied bytes.
      name[sizeof rec->valueNames[k]] = '\0';
      int r = FindResource(report, name);
      if (r < 0) {
        // New names past kReportNodes rows are dropped; values for known names still add up.
        if (report.resourceCount >= kReportNodes) continue;
        r = report.resourceCount++;
        std::memcpy(report.resources[r].name, name, sizeof name);
        sums[r] = 0;
      }
      sums[r] += rec->values[k];
    }
  }
  int64_t largest = 0;
  setfont(14, 0, "宋体", MeasureImage());
  int widest = 0;
  for (int r = 0; r < report.resourceCount; ++r) {
    ResourceRow& row = report.resources[r];
    row.sum = static_cast<int32_t>(std::clamp<int64_t>(sums[r], std::numeric_limits<int32_t>::min(),
                                                       std::numeric_limits<int32_t>::max()));
    largest = std::max<int64_t>(largest, row.sum);
  }
  report.resourceLargest = largest;
  for (int r = 0; r < report.resourceCount; ++r) {
    ResourceRow& row = report.resources[r];
    row.y = 30 * r;
    row.labelWidth = textwidth(row.name, MeasureImage());
    widest = std::max(widest, row.labelWidth);
    // Bars scale to the largest sum: e.g. largest 200 and sum 50 give 125 pixels; sums of zero or
    // less get no bar.
    row.bar = largest > 0 && row.sum > 0
                  ? static_cast<int32_t>(static_cast<double>(row.sum) * (500.0 / static_cast<double>(largest)))
                  : 0;
  }
  // Bars start 10 pixels right of the widest label.
  report.resourceBarX = widest + 10;
}

void LayoutReport(AssessmentReport& report, const ReportShape& shape, int32_t sectionY[8]) {
  setfont(14, 0, "宋体", MeasureImage());
  // One pass collects the entries into a table that grows with them, so it
  // ends with exactly as many as the page has.
  std::vector<ReportHitEntry> entries;
  auto add = [&](int tab, const NodeRef& node, int x, int y, int w, int h) {
    entries.push_back(ReportHitEntry{tab, 0.0f, node, x, y, w, h});
  };
  // Lays titles left to right, all but the last followed by a comma and space; each hit box is the
  // text width plus pad (pad + 11 for the last), and x advances by the text width plus step.
  auto row = [&](int count, auto nodeAt, int x, int y, int pad, int step) {
    for (int i = 0; i < count; ++i) {
      const bool last = i + 1 == count;
      const NodeRef node = nodeAt(i);
      char text[200];
      std::snprintf(text, sizeof text, last ? "%s" : "%s, ", NodeTitle(node));
      const TextSize s = Measure(text);
      add(0, node, x, y, s.w + (last ? pad + 11 : pad), s.h);
      x += step + s.w;
    }
  };
  // The status bar's hit box matches its 200x20 size at (55, 130).
  if (shape.statusBarEntry) add(0, shape.root, 55, 130, 200, 20);
  row(report.personCount, [&](int i) { return report.nodes[report.persons[i]].node; }, 130, 250, 4, 15);
  row(report.objectCount, [&](int i) { return report.nodes[report.objects[i]].node; }, 130, 280, 2, 13);
  row(report.keyCount, [&](int i) { return report.nodes[report.keyNodes[i]].node; }, 160, 310, 2, 13);
  sectionY[0] = 0;
  sectionY[1] = 385;

  // Key rows start at y 495 and take 50 pixels when they list linked persons, 56 when not.
  int y = 495;
  for (int k = 0; k < report.keyCount; ++k) {
    const RelatedNode& n = report.nodes[report.keyNodes[k]];
    char title[200];
    std::snprintf(title, sizeof title, "%s", NodeTitle(n.node));
    const TextSize t = Measure(title);
    add(1, n.node, 55, y, t.w + 13, t.h);
    NodeRef persons[kLinkSlots];
    const int pc = ReadLinkedPersons(n.node, persons);
    if (pc > 0) {
      char value[64];
      std::snprintf(value, sizeof value, "%.0f / %.1f", static_cast<double>(n.Importance()),
                    static_cast<double>(n.actual));
      // Persons start past the title, a gap of 10 pixels per point of actual importance (3.5 gives
      // 35) and the width of the value text.
      int x = 163 + t.w + static_cast<int>(n.actual * 10) + textwidth(value, MeasureImage());
      for (int p = 0; p < pc; ++p) {
        const bool last = p + 1 == pc;
        char text[200];
        std::snprintf(text, sizeof text, last ? "%s" : "%s, ", NodeTitle(persons[p]));
        const TextSize s = Measure(text);
        add(1, persons[p], x, y, s.w + (last ? 15 : 4), s.h);
        x += 15 + s.w;
      }
      y += 50;
    } else {
      y += 56;
    }
  }
  const int b = y;
  report.keyRowsEnd = b;
  // Later sections sit at fixed offsets below where the key rows end.
  sectionY[2] = b + 35, report.chartY[0] = b + 115;
  sectionY[3] = b + 510, report.chartY[1] = b + 590;
  sectionY[4] = b + 985, report.chartY[2] = b + 1065;
  sectionY[5] = b + 1460, report.chartY[3] = b + 1540;
  sectionY[6] = b + 1975, report.resourceY = b + 2055;

  if (shape.relationSection) {
    // The relation section follows the resource rows, 30 pixels each.
    sectionY[7] = b + 2120 + 30 * report.resourceCount;
    NodeRef targets[kLinkSlots];
    const int links = ReadLinkTargets(shape.root, targets);
    if (links > 0) {
      const int s = sectionY[7];
      const TextSize r = Measure(NodeTitle(shape.root));
      // The root's title is centred on (155, s + 220); link targets are stacked at x 375, 40
      // pixels apart.
      add(7, shape.root, 155 - r.w / 2, s + 220 - r.h / 2, r.w + 13, r.h);
      for (int k = 0; k < links; ++k) {
        const TextSize t = Measure(NodeTitle(targets[k]));
        add(7, targets[k], 375, s + 140 + 40 * k, t.w + 13, t.h);
      }
    }
  } else {
    sectionY[7] = 0;
  }
  // Replaces the previous entries wholesale.
  report.hitEntries = std::move(entries);
}
