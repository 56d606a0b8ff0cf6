// Painting the shown section of the report into the page image, and the
// per-frame hover marks over it.
//
//   Colours and helpers
//   Section (1): basic facts      Section (2): key nodes
//   Sections (3)-(6): charts      Section (7): resources   Section (8): relations
//   PaintReport, DrawHover
#include <algorithm>
#include <cstdio>
#include <string>

#include "analysis/assessment_window.h"
#include "analysis/report_layout.h"
#include "board/state/skin_table.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/related_nodes.h"

namespace {

// ---- Colours and helpers ----------------------------------------------------

struct PageColours {
  // axis holds four label colours; PaintChartFrame picks one per level through the Axis.colour
  // index, 0 to 3.
  color_t text, page, decoration, frame, sentenceFrame, levelLine, band, axis[4];
};
// Entry 0 is used when AssessmentWhiteSkin() is false and entry 1 when it is true. Colours() reads
// the skin on every call, so a skin switch shows at the next paint.
constexpr PageColours kPageColours[2] = {
    {0xfffcfcfc, 0xff0d1b22, 0xff323232, 0xff21435a, 0xff366b8f, 0xff11232f, 0xff17252f,
     {0xffffffff, 0xffc8c8c8, 0xffafafaf, 0xff828282}},
    {0xff010101, 0xfffcfcfc, 0xffe4e5e6, 0xffd0d1d2, 0xffd0d1d2, 0xffe4e5e6, 0xffcbdeed,
     {0xff000000, 0xff323232, 0xff4b4b4b, 0xff6e6e6e}},
};
constexpr color_t kLeader = 0xff6e6e6e, kImportanceBar = 0xff5454fc, kResourceBar = 0xff5192bd,
                  kCloseLine = 0xff00a2e8;
// Indexed by NodeStatus, which masks with 3, so each index from 0 to 3 has a colour.
constexpr color_t kStatusColours[4] = {0xff626262, 0xff22b14c, 0xffb9001c, 0xffc4ba00};
// Weight of the bubble colour out of 255. The page pixel under it keeps the remaining 48.
constexpr int kBubbleAlpha = 207;

const PageColours& Colours() { return kPageColours[AssessmentWhiteSkin() ? 1 : 0]; }

// A page painter: page positions shifted by the scroll offsets.
struct Page {
  // The page image itself. Every painter call passes it explicitly instead of relying on the
  // current drawing target.
  PIMAGE img;
  // Offsets added to every page position. PaintReport sets them from the scroll position, plus the
  // window's x when that is negative.
  int x0, y0;
  void Text(int x, int y, const char* text) const { outtextxy(x0 + x, y0 + y, text, img); }
  void Line(int x1, int y1, int x2, int y2) const { line(x0 + x1, y0 + y1, x0 + x2, y0 + y2, img); }
  void Bar(int l, int t, int r, int b) const { bar(x0 + l, y0 + t, x0 + r, y0 + b, img); }
  void Icon(PCIMAGE icon, int x, int y) const { PutKeyed(img, icon, x0 + x, y0 + y); }
};

// Width 0 lets the face choose its own width for the given height.
void Font(PIMAGE img, int height, const char* face = "宋体") { setfont(height, 0, face, img); }

// A bubble: a disc blended at alpha 207, clipped to the page, drawn straight
// rather than through an image as large as the bubble (a peer's importance
// of 65535 would ask for an image no memory holds).
void Disc(PIMAGE img, int left, int top, float d, color_t colour) {
  // The radius is truncated. For example, d = 9.6 gives r = 4.
  const int r = static_cast<int>(d * 0.5f);
  // 64-bit, so left + r cannot overflow even for a bubble far larger than the page.
  const int64_t cx = int64_t{left} + r, cy = int64_t{top} + r;
  // Only rows inside the image are visited, however far the disc reaches past it.
  const int64_t y0 = std::max<int64_t>(0, cy - r), y1 = std::min<int64_t>(img->height() - 1, cy + r);
  const uint32_t a = kBubbleAlpha;
  for (int64_t y = y0; y <= y1; ++y) {
    const int64_t dy = y - cy;
    int64_t half = 0;
    while ((half + 1) * (half + 1) + dy * dy <= int64_t{r} * r) ++half;
    // Columns are clipped like the rows, so each write stays inside the image row.
    const int64_t xa = std::max<int64_t>(0, cx - half), xb = std::min<int64_t>(img->width() - 1, cx + half);
    color_t* row = img->row(static_cast<int>(y));
    for (int64_t x = xa; x <= xb; ++x) {
      const color_t dst = row[x];
      color_t out = 0xff000000;
      // Blends the low three bytes one at a time, and out starts fully opaque. For a source byte
      // of 255 over 0, the result is 255·207/255 = 207.
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (colour >> shift) & 0xff, t = (dst >> shift) & 0xff;
        out |= ((s * a + t * (255 - a)) / 255) << shift;
      }
      row[x] = out;
    }
  }
}

// Prefers the live case record. The status stored in the report is used only when the case no
// longer has a record.
int NodeStatus(const RelatedNode& n) {
  const CaseRecord* rec = GetCaseRecord(n.node);
  return rec ? rec->status & 3 : n.status & 3;
}

int16_t NodeTypeNow(const NodeRef& node) {
  const CaseRecord* rec = GetCaseRecord(node);
  // With no record, the node counts as NODE_NONE, so NodeIcon falls back to a status icon.
  return rec ? rec->nodeType : static_cast<int16_t>(NODE_NONE);
}

// The icon of a node in rows: person, task (one pixel lower) or its status.
void NodeIcon(const CAssessmentWindow& w, const Page& p, const NodeRef& node, int x, int y) {
  const int16_t type = NodeTypeNow(node);
  // icons[0] is used for persons and icons[2] for tasks. Any other type shows its status icon,
  // with status 0 when the record is gone.
  if (type == NODE_PERSON) p.Icon(w.icons[0].get(), x, y);
  else if (type == NODE_TASK) p.Icon(w.icons[2].get(), x, y + 1);
  else {
    const CaseRecord* rec = GetCaseRecord(node);
    p.Icon(StatusIconImage(rec ? rec->status : 0), x, y);
  }
}

// Names with an icon each, "%s, " and the last "%s"; false when empty.
template <class IconFn>
bool IconNames(const Page& p, int count, const int32_t* indices, const AssessmentReport& r, int x, int y, int gap,
               IconFn icon) {
  // Each name but the last gets ", ". x advances by the gap plus the measured width of that text,
  // so the next icon starts right after the comma. snprintf truncates titles to the 200-byte
  // buffer.
  for (int i = 0; i < count; ++i) {
    const NodeRef& node = r.nodes[indices[i]].node;
    char text[200];
    std::snprintf(text, sizeof text, i + 1 == count ? "%s" : "%s, ", NodeTitle(node));
    icon(node, x, y);
    p.Text(x + gap, y, text);
    x += gap + textwidth(text, p.img);
  }
  // A false result tells the caller to write its placeholder text instead.
  return count > 0;
}

// ---- Section (1) -------------------------------------------------------------

void PaintBasics(const CAssessmentWindow& w, const Page& p) {
  const AssessmentReport& r = w.report;
  const PageColours& c = Colours();
  setcolor(c.decoration, p.img);
  circle(p.x0 + 155, p.y0 + 140, 70, p.img);
  circle(p.x0 + 230, p.y0 + 130, 55, p.img);
  circle(p.x0 + 300, p.y0 + 170, 40, p.img);
  // The status bar (filled by BuildStatusBar) spans y 130 to 150. The leaders below end at its top
  // edge (129) or its bottom edge (150).
  putimage(p.img, p.x0 + 55, p.y0 + 130, w.statusBar.get());
  Font(p.img, 14);
  const float n = static_cast<float>(r.nodeCount);
  struct Share {
    int status, segment, textY, lineY, endY;
    const char* format;
  };
  // Per share: the counted status, which bar segment its leader points into, the y of its text and
  // leader, and where the vertical leader ends.
  const Share shares[3] = {{STATUS_NONE, 3, 100, 108, 129, "搁置 %.1f%%"},
                           {STATUS_WARNING, 2, 160, 168, 150, "警告 %.1f%%"},
                           {STATUS_SERIOUS, 1, 190, 198, 150, "严重 %.1f%%"}};
  for (const Share& s : shares) {
    // Skipping when the node count is zero avoids a division by zero, and an empty status gets no
    // label.
    if (r.statusCounts[s.status] == 0 || n == 0) continue;
    const float pct = r.statusCounts[s.status] / n * 100;
    char text[40];
    std::snprintf(text, sizeof text, s.format, static_cast<double>(pct));
    setcolor(c.text, p.img);
    p.Text(290, s.textY, text);
    // Points at the middle of the segment: the segment start plus half its width, where the width
    // is pct of 200 px. For pct = 40, this gives 55 + start + 40.
    const int mx = 55 + r.segmentStart[s.segment] + static_cast<int>(pct * 200 * 0.5f / 100);
    setcolor(kLeader, p.img);
    // The horizontal leader stops at 288, just short of the text drawn at x 290.
    p.Line(mx, s.lineY, 288, s.lineY);
    p.Line(mx, s.lineY, mx, s.endY);
  }
  setcolor(c.text, p.img);
  p.Text(55, 250, "涉及人员：");
  p.Text(55, 280, "涉及物品：");
  p.Text(55, 310, "最关键的节点：");
  // Persons always show the person icon, objects their status icon, and key nodes an icon chosen
  // by type.
  auto human = [&](const NodeRef&, int x, int y) { p.Icon(w.icons[0].get(), x, y); };
  auto status = [&](const NodeRef& node, int x, int y) {
    const CaseRecord* rec = GetCaseRecord(node);
    p.Icon(StatusIconImage(rec ? rec->status : 0), x, y);
  };
  auto keyIcon = [&](const NodeRef& node, int x, int y) { NodeIcon(w, p, node, x, y); };
  // Persons use a 15 px icon gap; the other two lists use 13.
  if (!IconNames(p, r.personCount, r.persons, r, 130, 250, 15, human)) p.Text(130, 250, "无");
  if (!IconNames(p, r.objectCount, r.objects, r, 130, 280, 13, status)) p.Text(130, 280, "无");
  if (!IconNames(p, r.keyCount, r.keyNodes, r, 160, 310, 13, keyIcon)) p.Text(160, 310, "无");
}

// ---- Section (2) -------------------------------------------------------------

void PaintKeyNodes(const CAssessmentWindow& w, const Page& p) {
  const AssessmentReport& r = w.report;
  const PageColours& c = Colours();
  Font(p.img, 14);
  char sentence[200];
  // traits.sentence is a printf format that receives the key-node count.
  std::snprintf(sentence, sizeof sentence, w.traits.sentence, r.keyCount);
  setcolor(c.text, p.img);
  p.Text(55, 445, sentence);
  // Rows start at y 495. A row advances 50 px when linked persons are listed and 56 px otherwise.
  int y = 495;
  for (int k = 0; k < r.keyCount; ++k) {
    const RelatedNode& n = r.nodes[r.keyNodes[k]];
    NodeIcon(w, p, n.node, 55, y);
    const char* title = NodeTitle(n.node);
    setcolor(c.text, p.img);
    p.Text(68, y, title);
    // Bars start 10 px after the title.
    const int bx = 78 + textwidth(title, p.img);
    // Both bars are scaled at 10 px per unit. For example, actual = 3.5 gives 35 px.
    const int actualBar = static_cast<int>(n.actual * 10);
    setfillcolor(kImportanceBar, p.img);
    // Importance fills the upper strip (y+1 to y+6) and the actual value fills the lower strip
    // (y+7 to y+12).
    p.Bar(bx, y + 1, bx + n.Importance() * 10, y + 6);
    setfillcolor(n.actual >= 5 ? 0xffc6101a : 0xffa349a4, p.img);
    p.Bar(bx, y + 7, bx + actualBar, y + 12);
    char value[64];
    std::snprintf(value, sizeof value, "%.0f / %.1f", static_cast<double>(n.Importance()),
                  static_cast<double>(n.actual));
    const int tx = bx + actualBar + 20;
    p.Text(tx, y, value);
    const int vw = textwidth(value, p.img);
    // bm is the middle of the actual bar and tm the middle of the value text. The three lines
    // below join them with a bracket 28 px under the row.
    const int bm = bx + actualBar / 2, tm = tx + 7 + vw / 2;
    setcolor(kLeader, p.img);
    p.Line(bm, y + 14, bm, y + 28);
    p.Line(bm, y + 28, tm, y + 28);
    p.Line(tm, y + 28, tm, y + 14);
    NodeRef persons[kLinkSlots];
    const int pc = ReadLinkedPersons(n.node, persons);
    if (pc > 0) {
      const int px = tx + 15 + vw;
      // Draws the dashes in the leader colour still set above: 1 px dashes every 4 px across 40
      // px, with each dash end clamped to px + 40.
      for (int d = px; d < px + 40; d += 4) p.Line(d, y + 6, std::min(d + 1, px + 40), y + 6);
      // Names start 10 px after the dashes end.
      int x = px + 50;
      setcolor(c.text, p.img);
      for (int i = 0; i < pc; ++i) {
        char text[200];
        std::snprintf(text, sizeof text, i + 1 == pc ? "%s" : "%s, ", NodeTitle(persons[i]));
        p.Icon(w.icons[0].get(), x, y);
        p.Text(x + 15, y, text);
        x += 15 + textwidth(text, p.img);
      }
      y += 50;
    } else {
      y += 56;
    }
  }
}

// ---- Sections (3)-(6) -------------------------------------------------------

struct ChartPaint {
  const CAssessmentWindow& w;
  AssessmentReport& r;
  const Page& p;
  int cy;  // the chart's page y
  // Index into the report's ring arrays: which chart this painter records its hover ring for.
  int chart;

  void Bubble(int node, int bx, int by, bool hovered) {
    const RelatedNode& n = r.nodes[node];
    const float d = BubbleSize(n.actual);
    // Truncated diameter, used for the label offsets.
    const int id = static_cast<int>(d);
    // Disc does not go through Page, so the scroll offsets are added here.
    Disc(p.img, p.x0 + 55 + bx, p.y0 + cy + by, d, kStatusColours[NodeStatus(n)]);
    setcolor(Colours().text, p.img);
    // The value sits under the bubble, roughly centred, and is skipped when the value is 0.
    if (n.actual != 0) {
      char v[32];
      std::snprintf(v, sizeof v, "%.1f", static_cast<double>(n.actual));
      Font(p.img, 12);
      p.Text(55 + bx + id / 2 - 8, cy + by + id, v);
    }
    // Only bubbles with an actual value of at least 2 get their name to the right.
    if (n.actual >= 2.0f) {
      Font(p.img, 13);
      p.Text(55 + bx + id, cy + by - 6, NodeTitle(n.node));
    }
    const int X = p.x0 + 55, C = p.y0 + cy;
    // The ring is stored in image coordinates (scroll included) for DrawHover. PaintReport clears
    // ringSet first, so a ring only survives if the hovered node was painted this time.
    if (w.hoverKind != -1 && node == r.hoveredNode) {
      r.ringX[chart] = X + bx + static_cast<int>(d / 2);
      r.ringY[chart] = C + by + static_cast<int>(d / 2);
      r.ringR[chart] = static_cast<int>(d / 2);
      r.ringSet[chart] = 1;
    }
    // The tooltip box is measured in the 13 px font that DrawHover draws it with, and is anchored
    // where the name label would go.
    if (hovered) {
      std::snprintf(r.tooltip, sizeof r.tooltip, "%s(%.1f)", NodeTitle(n.node), static_cast<double>(n.actual));
      r.tooltipX = X + bx + id;
      r.tooltipY = C + by - 6;
      Font(p.img, 13);
      r.tooltipW = textwidth(r.tooltip, p.img);
      r.tooltipH = textheight(r.tooltip, p.img);
    }
  }
};

void PaintChartFrame(const CAssessmentWindow& w, const Page& p, int cy) {
  const PageColours& c = Colours();
  const AssessmentReport& r = w.report;
  // Leaves 55 px margins on both sides of the content width. The frame is 330 px tall.
  const int right = w.contentWidth - 110;
  setcolor(c.frame, p.img);
  rectangle(p.x0 + 55, p.y0 + cy, p.x0 + 55 + right, p.y0 + cy + 330, p.img);
  setcolor(c.levelLine, p.img);
  // Level lines are drawn only at levels 0, 3 and 4; the other levels get just their labels.
  for (int k : {0, 3, 4}) {
    const int ly = cy + static_cast<int>(r.levels[k]);
    p.Line(56, ly, 55 + right, ly);
  }
  struct Axis {
    const char* word;
    int wordX;
    const char* number;
    int numberX, height, colour;
  };
  // Each level has a word left of the frame and a number right of it. Higher levels use a larger
  // height and a lower colour index.
  const Axis axes[5] = {{"普通", -34, "0.0", right + 6, 13, 3}, {"注意", -34, "1.0", right + 6, 13, 2},
                        {"关注", -34, "2.0", right + 6, 13, 2}, {"重要", -37, "3.0", right + 4, 15, 1},
                        {"要命", -40, "4.0+", right + 4, 17, 0}};
  for (int k = 0; k < 5; ++k) {
    const Axis& a = axes[k];
    // Raised 10 px so the text sits across its level line.
    const int ly = cy + static_cast<int>(r.levels[k]) - 10;
    Font(p.img, a.height, "微软雅黑");
    setcolor(c.axis[a.colour], p.img);
    p.Text(55 + a.wordX, ly, a.word);
    p.Text(55 + a.numberX, ly, a.number);
  }
}

void PaintColumnChart(const CAssessmentWindow& w, AssessmentReport& r, const Page& p, const ColumnChart& chart,
                      int cy, const char* const* labels, int chartId) {
  PaintChartFrame(w, p, cy);
  const PageColours& c = Colours();
  // Far left, so the first label can never count as crowding.
  int previousLabel = -1000;
  bool first = true;
  for (int col = 0; col < chart.columnCount; ++col) {
    const ChartColumn& column = chart.columns[col];
    // Empty columns get neither a divider nor a label.
    if (column.count == 0) continue;
    if (!first) {
      setcolor(c.frame, p.img);
      p.Line(55 + column.x[0], cy + 330, 55 + column.x[0], cy);
    }
    Font(p.img, 14);
    setcolor(c.text, p.img);
    // A label within 20 px of the previous one drops 20 px. For example, previous 100 and this 115
    // puts it at cy + 360.
    const int ly = !first && column.labelX < previousLabel + 20 ? cy + 360 : cy + 340;
    p.Text(55 + column.labelX, ly, labels[col]);
    previousLabel = column.labelX;
    first = false;
  }
  // Bubbles are painted after the frame and labels so they lie on top.
  ChartPaint paint{w, r, p, cy, chartId};
  for (int col = 0; col < chart.columnCount; ++col)
    for (int row = 0; row < chart.columns[col].count; ++row)
      paint.Bubble(chart.columns[col].nodes[row], chart.columns[col].x[row], chart.columns[col].y[row],
                   chart.hoverColumn == col && chart.hoverRow == row);
}

void PaintDateChart(const CAssessmentWindow& w, AssessmentReport& r, const Page& p, int cy) {
  const DateChart& d = r.dates;
  const PageColours& c = Colours();
  Font(p.img, 12);
  setcolor(c.text, p.img);
  p.Text(55, cy - 20, d.firstLabel);
  // The first label is left-aligned and the last is right-aligned to the frame's right edge.
  p.Text(55 + w.contentWidth - 110 - textwidth(d.lastLabel, p.img), cy - 20, d.lastLabel);
  if (d.bandFound) {
    setfillcolor(c.band, p.img);
    // The band is drawn before the frame, so the frame's lines stay visible over it.
    p.Bar(55 + d.bandStart, cy, 55 + d.bandEnd, cy + 330);
    setcolor(c.text, p.img);
    // Centred on the band start using the label's stored half width.
    p.Text(55 + d.bandStart - d.bandFirstHalf, cy + 340, d.bandFirstLabel);
    const int lx = d.bandEnd - d.bandLastHalf;
    // Drops 15 px unless lx clears bandStart + 2·bandFirstHalf + 10. For example, bandStart 100,
    // half 20 and lx 150 is not past 150, so the label goes lower.
    p.Text(55 + lx, lx > d.bandStart + 2 * d.bandFirstHalf + 10 ? cy + 340 : cy + 355, d.bandLastLabel);
  }
  PaintChartFrame(w, p, cy);
  ChartPaint paint{w, r, p, cy, kChartDate};
  for (int k = 0; k < d.dateCount; ++k)
    paint.Bubble(d.entries[k].node, d.entries[k].x, d.entries[k].y, d.hoverEntry == k);
}

// ---- Section (7) ---------------------------------------------------------------

void PaintResources(const CAssessmentWindow& w, const Page& p) {
  const AssessmentReport& r = w.report;
  const PageColours& c = Colours();
  // Rows are 30 px apart from resourceY. Names are right-aligned 10 px left of the bar origin
  // using the stored labelWidth.
  const int R = r.resourceY, bx = 55 + r.resourceBarX;
  Font(p.img, 14);
  for (int i = 0; i < r.resourceCount; ++i) {
    const ResourceRow& row = r.resources[i];
    setcolor(c.text, p.img);
    p.Text(bx - row.labelWidth - 10, R + 30 * i, row.name);
    // A zero bar draws nothing; the sum still follows 10 px after the bar origin.
    if (row.bar > 0) {
      setfillcolor(kResourceBar, p.img);
      p.Bar(bx, R + 30 * i, bx + row.bar, R + 30 * i + 15);
    }
    char sum[24];
    std::snprintf(sum, sizeof sum, "%d", row.sum);
    p.Text(bx + row.bar + 10, R + 30 * i, sum);
  }
  // Axes appear only with two or more rows. The vertical axis runs from 15 px above the first row
  // to 30 px below the last, and the horizontal axis runs to the right margin.
  if (r.resourceCount > 1) {
    const int last = R + 30 * (r.resourceCount - 1) + 30;
    setcolor(c.frame, p.img);
    p.Line(bx - 1, R - 15, bx - 1, last);
    p.Line(bx - 1, last, 55 + w.contentWidth - 110, last);
  }
}

// ---- Section (8) ---------------------------------------------------------------

void HalfLine(const Page& p, int x1, int y1, int x2, int y2, bool close, color_t text) {
  // Close halves are solid 2 px lines in kCloseLine. Others are 3 px CENTER_LINE lines in the text
  // colour.
  if (close) {
    setcolor(kCloseLine, p.img);
    setlinestyle(SOLID_LINE, 2, p.img);
    p.Line(x1, y1, x2, y2);
  } else {
    setcolor(text, p.img);
    setlinestyle(CENTER_LINE, 3, p.img);
    p.Line(x1, y1, x2, y2);
  }
  // Restoring a 1 px solid line keeps later drawing on this image unaffected.
  setlinestyle(SOLID_LINE, 1, p.img);
}

void PaintRelations(const CAssessmentWindow& w, const Page& p) {
  const PageColours& c = Colours();
  const int s = w.sectionY[7];
  const CaseRecord* rootRec = GetCaseRecord(w.root);
  NodeRef targets[kLinkSlots];
  const int links = ReadLinkTargets(w.root, targets);
  Font(p.img, 14);
  setcolor(c.text, p.img);
  char sentence[80];
  if (links == 0) std::snprintf(sentence, sizeof sentence, "没有发现直接关系。");
  else std::snprintf(sentence, sizeof sentence, "探测到 %d 个直接关系。", links);
  p.Text(55, s + 60, sentence);
  // With no links only the sentence is shown. The diagram also needs the root's record for its
  // status icon and closeness.
  if (links == 0 || !rootRec) return;
  const char* rootTitle = NodeTitle(w.root);
  const int tw = textwidth(rootTitle, p.img), th = textheight(rootTitle, p.img);
  // Drawn in the text colour set above.
  circle(p.x0 + 155, p.y0 + s + 220, 100, p.img);
  p.Icon(StatusIconImage(rootRec->status), 155 - tw / 2, s + 220 - th / 2);
  p.Text(168 - tw / 2, s + 220 - th / 2, rootTitle);
  // e sits 8 px past the end of the root title, which starts at 168 - tw/2.
  const int e = 176 + tw / 2;
  // Roughly halfway between e and the targets at 375. For example, e = 200 gives m = 375 - 171/2 =
  // 290.
  const int m = 375 - ((375 - e) - 4) / 2;
  for (int k = 0; k < links; ++k) {
    // Rows are 40 px apart, starting 80 px above the root's centre line.
    const int yk = s + 140 + 40 * k;
    // The root's side comes from its own link attribute k; the target's side comes from
    // GetLinkCloseness.
    const bool rootClose = rootRec->links.attributes[k].closeness != 0;
    const bool targetClose = GetLinkCloseness(w.root, targets[k]) > 0;
    // The first half takes the root's closeness and the second half the target's, meeting at m
    // where icons[4] is drawn.
    HalfLine(p, e, s + 220, m, yk + 6, rootClose, c.text);
    HalfLine(p, m, yk + 6, 371, yk + 6, targetClose, c.text);
    p.Icon(w.icons[4].get(), m - 4, yk + 1);
    NodeIcon(w, p, targets[k], 375, yk);
    Font(p.img, 14);
    setcolor(c.text, p.img);
    const char* title = NodeTitle(targets[k]);
    p.Text(388, yk, title);
    const int t = 388 + textwidth(title, p.img);
    char text[400];
    // A sentence and its box appear only when at least one side is close; otherwise continue skips
    // them.
    if (rootClose && targetClose) std::snprintf(text, sizeof text, "它们俩的关系是紧密的");
    else if (rootClose) std::snprintf(text, sizeof text, "\"%s\" 认为自己与 \"%s\" 的关系是紧密的", rootTitle, title);
    else if (targetClose) std::snprintf(text, sizeof text, "\"%s\" 认为自己与 \"%s\" 的关系是紧密的", title, rootTitle);
    else continue;
    Font(p.img, 13);
    const int sw = textwidth(text, p.img), sh = textheight(text, p.img);
    setcolor(c.sentenceFrame, p.img);
    // The box starts 15 px after the title, with 10 px of padding around the text.
    rectangle(p.x0 + t + 15, p.y0 + yk - 5, p.x0 + t + 35 + sw, p.y0 + yk + sh + 7, p.img);
    setcolor(c.text, p.img);
    p.Text(t + 25, yk, text);
  }
}

// Only entry 0 is used as a format, with the assessed name. PaintReport prints the others through
// "%s".
constexpr const char* kSectionTitles[kAssessmentTabs] = {
    "(1) “%s” 的基本情况", "(2) 关键节点的实际重要性", "(3) 分类/重要性气泡图", "(4) 岗哨/重要性气泡图",
    "(5) 难度气泡图",      "(6) 认知气泡图",           "(7) 资源统计",           "(8) 关系评估",
};

// The name of what the window assesses as it is now, so that a rename shows
// at the next paint; the title bar keeps the name it was opened with. A
// board gone since then keeps that name too.
std::string AssessedName(const CAssessmentWindow& w) {
  char name[200] = {};
  // A case window shows the root's live title, which is empty when the case is gone.
  if (w.kind == 0 && w.traits.caseWindow) {
    std::snprintf(name, sizeof name, "%s", NodeTitle(w.root));
  } else if (std::string listed; (w.kind == 1 || w.kind == 2) && AssessedEntry(w.kind, w.index, &listed, nullptr)) {
    return listed;
  } else {
    // The text after the first " - ", so "A - B" gives "B". A title without one yields an empty
    // name.
    const size_t dash = w.title.find(" - ");
    if (dash != std::string::npos) return w.title.substr(dash + 3);
  }
  return name;
}

}  // namespace

// ---- PaintReport, DrawHover ------------------------------------------------------

void CAssessmentWindow::PaintReport() {
  // Nothing is painted while the window is being moved or before it has a page image.
  if (dragMode == AssessmentDrag::kMove || !pageImage) return;
  const Page p{pageImage.get(), scrollX + (x < 0 ? x : 0), scrollY};
  const PageColours& c = Colours();
  setfillcolor(c.page, p.img);
  // Clears the whole page first, so only the current tab's section shows.
  bar(0, 0, p.img->width(), p.img->height(), p.img);
  setbkmode(TRANSPARENT, p.img);
  setlinestyle(SOLID_LINE, 1, p.img);
  // Cleared before any return, so DrawHover never rings a bubble from an earlier paint.
  for (uint8_t& set : report.ringSet) set = 0;
  if (currentTab == kTabRelations && !traits.caseWindow) return;  // the problem window has no section (8)

  char heading[260];
  if (currentTab == kTabProgress) {
    std::snprintf(heading, sizeof heading, kSectionTitles[0], AssessedName(*this).c_str());
  } else {
    std::snprintf(heading, sizeof heading, "%s", kSectionTitles[currentTab]);
  }
  Font(p.img, 16, "微软雅黑");
  setcolor(c.text, p.img);
  // The heading sits 20 px below the section's top.
  p.Text(24, sectionY[currentTab] + 20, heading);

  switch (currentTab) {
    case kTabProgress: PaintBasics(*this, p); break;
    case kTabActual: PaintKeyNodes(*this, p); break;
    // chartY[0] to [3] hold the origins of the four charts, in tab order.
    case kTabCategory: PaintColumnChart(*this, report, p, report.category, report.chartY[0], kCategoryLabels, kChartCategory); break;
    case kTabSentry: PaintDateChart(*this, report, p, report.chartY[1]); break;
    case kTabDifficulty: PaintColumnChart(*this, report, p, report.difficulty, report.chartY[2], kDifficultyLabels, kChartDifficulty); break;
    case kTabCognition: PaintColumnChart(*this, report, p, report.cognition, report.chartY[3], kCognitionLabels, kChartCognition); break;
    case kTabResources: PaintResources(*this, p); break;
    case kTabRelations: PaintRelations(*this, p); break;
  }
}

void CAssessmentWindow::DrawHover() {
  // The page image sits at (x + 1, y + 70); page painter positions are in it.
  const int ox = x + 1, oy = y + 70;
  // The tooltip and ring go to the current drawing target, not the page image.
  const bool anyChart = chartHover[0] || chartHover[1] || chartHover[2] || chartHover[3];
  if (anyChart) {
    setfillcolor(0xff3c6b9f);
    // 5 px of padding around the text measured during the last paint.
    bar(ox + report.tooltipX - 5, oy + report.tooltipY - 5, ox + report.tooltipX + report.tooltipW + 5,
        oy + report.tooltipY + report.tooltipH + 5);
    setfont(13, 0, "宋体");
    setbkmode(TRANSPARENT);
    setcolor(0xfffcfcfc);
    outtextxy(ox + report.tooltipX, oy + report.tooltipY, report.tooltip);
    // Any tab other than the first three chart tabs maps to the cognition chart.
    const int chart = currentTab == kTabCategory ? kChartCategory
                      : currentTab == kTabSentry ? kChartDate
                      : currentTab == kTabDifficulty ? kChartDifficulty
                                                     : kChartCognition;
    // Three circles at radii r-1, r and r+1 form a 3 px ring. ringX and ringY already include the
    // scroll offsets.
    if (report.ringSet[chart]) {
      setcolor(AssessmentWhiteSkin() ? 0xffc0c3c3 : 0xfffcfcfc);
      for (int d = -1; d <= 1; ++d) circle(ox + report.ringX[chart], oy + report.ringY[chart], report.ringR[chart] + d);
    }
  }
  // Bounds-checked, because the entry list is rebuilt by layout.
  if (hoveredEntry >= 0 && hoveredEntry < static_cast<int>(report.hitEntries.size())) {
    const ReportHitEntry& e = report.hitEntries[static_cast<size_t>(hoveredEntry)];
    // Entries are in page coordinates, so the same scroll offsets as Page are added.
    const int X0 = scrollX + (x < 0 ? x : 0), Y0 = scrollY;
    setcolor(Colours().text);
    const int ly = oy + Y0 + e.y + e.h + 3;
    // A dotted underline, one pixel every 2 px, 3 px below the entry.
    for (int d = 0; d < e.w; d += 2) putpixel(ox + X0 + e.x + d, ly, Colours().text);
  }
}
