/*
 * Keeps one floating tag per problem index in g_problemLabels, with g_problemLabelOrder listing
 * the open ones front to back. Opening a label measures it against its problem record's name,
 * clamps it inside the window (writing the place back to the record and saving it) and renders its
 * image, whose fill and bottom bar come from the problem's four status counts. Drawing walks the
 * list back to front, and hit tests walk it front to back. A drag is captured through
 * input.scrollDrag as kRegionLabelBase plus the problem index, and PressedLabel decodes it the
 * same way.
 */
#include "shell/view/problem_labels.h"

#include <algorithm>
#include <cstring>

#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/text.h"
#include "shell/commands/command_targets.h"
#include "shell/view/skin.h"
#include "storage/problem_store.h"
#include "storage/workspace_header.h"

ProblemLabel g_problemLabels[kProblemLabelCapacity];
ProblemLabelOrder g_problemLabelOrder;

namespace {

constexpr int kDefaultX = 500, kDefaultY = 100;
// The bar colours of counts 1, 2 and 3; count 0 has no segment of its own and falls into the grey
// rest.
constexpr color_t kGood = 0xFF22B14C, kSerious = 0xFFB9001C, kWarning = 0xFFC4BA00;

// The label of a problem index; null outside the table.
ProblemLabel* LabelOf(int problem) {
  // Every other lookup by index goes through this bound, so callers only need a null check.
  return problem >= 0 && problem < kProblemLabelCapacity ? &g_problemLabels[problem] : nullptr;
}

int32_t Counts(int problem, int32_t counts[4]) {
  // Zeroed first so a problem that ProblemStatusCounts leaves unfilled reads as all zero; the
  // returned value is used as the total that the bar is divided by.
  std::fill(counts, counts + 4, 0);
  return ProblemStatusCounts(problem, counts);
}

int FindListed(int problem) {
  for (int i = 0; i < g_problemLabelOrder.count; ++i)
    if (g_problemLabelOrder.problems[i] == problem) return i;
  return -1;
}

void FreeLabelImages(ProblemLabel& label) {
  FreeImage(&label.image);
  FreeImage(&label.spare);
}

void Measure(ProblemLabel& label) {
  const ProblemRecord* record = GetProblemRecord(label.problem);
  label.name = record ? record->name : "";
  // A 1 x 1 scratch image only carries the font so text can be measured; it is freed before
  // returning.
  PIMAGE probe = newimage(1, 1);
  setfont(-15, 0, "微软雅黑", probe);
  // 20 pixels of width and 27 of height around the text leave room for the 10-pixel text inset and
  // the 7-pixel status bar.
  label.width = textwidth(label.name, probe) + 20;
  label.height = textheight(label.name, probe) + 27;
  delimage(probe);
  label.barHeight = 7;
  label.right = label.x + label.width;
  label.bottom = label.y + label.height;
}

bool Contains(const ProblemLabel& label, int x, int y) {
  // Strict on all four sides, so a point on the label's edge is outside it.
  return label.x < x && x < label.right && label.y < y && y < label.bottom;
}

}  // namespace

ProblemLabelResult OpenProblemLabel(int problem, int x, int y, int visible) {
  if (problem < 0 || problem >= kProblemLabelCapacity) return kLabelBadIndex;
  if (FindListed(problem) >= 0) return kLabelListed;
  // A full list returns kLabelOk without opening anything.
  if (g_problemLabelOrder.count >= kProblemLabelCapacity) return kLabelOk;
  g_problemLabelOrder.problems[g_problemLabelOrder.count++] = problem;
  ProblemLabel& label = g_problemLabels[problem];
  label.visible = visible != 0 ? 1 : 0;
  // An unplaced label starts at (500, 100); the clamp then moves y to 112, since 100 is under 130.
  if (x == kLabelNotPlaced || y == kLabelNotPlaced) {
    x = kDefaultX;
    y = kDefaultY;
  }
  label.problem = problem;
  label.x = x;
  label.y = y;
  Measure(label);
  ClampProblemLabel(label, x, y);
  RenderProblemLabel(label);
  return kLabelOk;
}

ProblemLabelResult ShowProblemLabel(int problem) {
  if (problem < 0 || problem >= kProblemLabelCapacity || g_problemLabelOrder.count <= 0)
    return kLabelBadIndex;
  g_problemLabels[problem].visible = 1;
  // Only the record's stored place gets the default here; the label's own x and y are left as they
  // are.
  if (ProblemRecord* record = GetProblemRecord(problem)) {
    if (record->labelX == kLabelNotPlaced || record->labelY == kLabelNotPlaced) {
      record->labelX = kDefaultX;
      record->labelY = kDefaultY;
    }
  }
  return kLabelOk;
}

ProblemLabelResult HideProblemLabel(int problem) {
  if (problem < 0 || problem >= kProblemLabelCapacity || g_problemLabelOrder.count <= 0)
    return kLabelBadIndex;
  g_problemLabels[problem].visible = 0;
  return kLabelOk;
}

ProblemLabelResult RemoveProblemLabel(int p) {
  // Any problem index fails with kLabelBadIndex while no label is listed.
  if (p < 0 || p >= kProblemLabelCapacity || g_problemLabelOrder.count <= 0) return kLabelBadIndex;
  const int at = FindListed(p);
  if (at < 0) return kLabelNotListed;
  ProblemLabelOrder& order = g_problemLabelOrder;
  const int count = --order.count;
  for (int i = at; i < count; ++i) order.problems[i] = order.problems[i + 1];
  // Marks the freed tail slot of the order.
  order.problems[count] = -9999;
  // The removed label's images go first; the records after it move down
  // with theirs, so the last slot is cleared without freeing what moved.
  FreeLabelImages(g_problemLabels[p]);
  // The table is indexed by problem, so the labels above p slide down one slot to follow problems
  // renumbered after p goes away.
  for (int i = p; i < count; ++i) g_problemLabels[i] = g_problemLabels[i + 1];
  if (count >= p) g_problemLabels[count] = ProblemLabel{};
  // Problem indices above p drop by one, both in the order and in each moved label.
  for (int i = 0; i < order.count; ++i)
    if (order.problems[i] > p) --order.problems[i];
  for (int i = 0; i < count; ++i)
    if (g_problemLabels[i].problem > p) --g_problemLabels[i].problem;
  return kLabelOk;
}

void RemeasureProblemLabel(ProblemLabel& label) { Measure(label); }

void ClampProblemLabel(ProblemLabel& label, int x, int y) {
  const int W = g_window.width, H = g_window.height, w = label.width;
  // With a window 1280 wide and a label 100 wide, x = -60 gives -60 + 50 <= 0 and becomes 10, and
  // x = 1230 gives 1290 >= 1280 and becomes 1220. An x in range keeps whatever label.x already
  // holds.
  if (x + w / 2 <= 0) label.x = 110 - w;
  else if (x + 60 >= W) label.x = W - 60;
  // The top limit keeps the label below the bars; a label too close to the bottom is pulled up to
  // H - 30.
  if (y < 130) label.y = 112;
  else if (y + 48 > H) label.y = H - 30;
  if (ProblemRecord* record = GetProblemRecord(label.problem)) {
    record->labelX = label.x;
    record->labelY = label.y;
  }
  label.right = label.x + label.width;
  label.bottom = label.y + label.height;
  // Resetting the drag start makes a later drag end with no movement skip this clamp and its save.
  label.dragStartX = label.x;
  label.dragStartY = label.y;
  if (GetProblemRecord(label.problem)) SaveProblemHead(label.problem);
}

int DominantProblemStatus(const ProblemLabel& label) {
  int32_t c[4];
  Counts(label.problem, c);
  // Ties go to the later check: count 1 wins over count 0, count 3 over that, and count 2 over
  // everything. For counts {2, 5, 1, 5}, the result is 1, then 3 because 5 >= 5, and count 2 stays
  // at 3 because 1 < 5.
  int result = static_cast<float>(c[1]) >= static_cast<float>(c[0]) ? 1 : 0;
  float max = static_cast<float>(std::max(c[0], c[1]));
  if (static_cast<float>(c[3]) >= max) {
    result = 3;
    max = static_cast<float>(c[3]);
  }
  if (static_cast<float>(c[2]) >= max) result = 2;
  return result;
}

void RenderProblemLabel(ProblemLabel& label) {
  label.skin = g_workspaceHeader.skin;
  int d = DominantProblemStatus(label);
  // Both images are rebuilt at the current size, so a remeasured label needs this call before it
  // is drawn again.
  FreeLabelImages(label);
  const int w = std::max(label.width, 1), h = std::max(label.height, 1);
  label.image = newimage(w, h);
  label.spare = newimage(w, h);
  PIMAGE image = label.image;
  setbkmode(TRANSPARENT, image);
  int32_t c[4];
  const int32_t total = Counts(label.problem, c);
  // A problem with no counted cases gets a plain dark tag and no bar.
  if (total <= 0) {
    label.colourClass = 0;
    setfillcolor(0xFF323232, image);
    bar(0, 0, w, h, image);
  } else {
    color_t fill;
    // A mostly good problem that also has serious or warning cases becomes class 4. d is set to 4
    // so the black text chosen for class 3 is not used.
    if (d == 1 && (c[2] > 0 || c[3] > 0)) {
      label.colourClass = 4;
      fill = 0xFF5A7E8F;
      d = 4;
    } else if (d == 1) {
      label.colourClass = 1;
      fill = kGood;
    } else if (d == 0) {
      label.colourClass = 0;
      fill = 0xFF4D4D4D;
    } else if (d == 2) {
      label.colourClass = 2;
      fill = kSerious;
    } else {
      label.colourClass = 3;
      fill = kWarning;
    }
    setfillcolor(fill, image);
    bar(0, 0, w, h, image);
    // Each segment's end is taken from the running sum in floats and cut
    // to whole pixels; what is left of the bar stays grey.
    const int top = h - label.barHeight;
    const color_t segments[3] = {kGood, kSerious, kWarning};
    const int32_t amounts[3] = {c[1], c[2], c[3]};
    float sum = 0;
    int start = 0;
    for (int i = 0; i < 3; ++i) {
      // For w = 100, total = 10 and counts 1 to 3 of 3, 2 and 1, the sums give ends 30, 50 and 60:
      // green 0..30, red 30..50, yellow 50..60, and grey 60..100.
      sum += static_cast<float>(amounts[i]) / static_cast<float>(total) * static_cast<float>(w);
      const int end = static_cast<int>(sum);
      if (end > start) {
        setfillcolor(segments[i], image);
        bar(start, top, end, h, image);
      }
      start = std::max(start, end);
    }
    if (start < w) {
      setfillcolor(0xFF616161, image);
      bar(start, top, w, h, image);
    }
  }
  // Black text only on the yellow warning fill; otherwise the skin picks the light shade.
  const color_t text = d == 3 ? 0xFF000000 : (label.skin == 0 ? 0xFFEBEBDE : 0xFFFCFCFC);
  setcolor(text, image);
  setfont(-15, 0, "微软雅黑", image);
  // The name is read from the record now, never from a pointer kept since
  // the table may have been reloaded.
  const ProblemRecord* record = GetProblemRecord(label.problem);
  label.name = record ? record->name : "";
  outtextxy(10, 10, label.name, image);
  setcolor(0xFF969696, image);
  line(0, 40, 131, 40, image);
  setcolor(0xFF616161, image);
  line(0, h - label.barHeight, w, h - label.barHeight, image);
}

int DragProblemLabel(InputState& input, ProblemLabel& label, int x, int y, int dx, int dy, DragEvent event) {
  // The end clears the capture and resize fields and clamps only when the label moved, which also
  // stores and saves its place.
  if (event == kDragEnd) {
    input.scrollDrag = -1;
    input.resizeRegion = REGION_NONE;
    input.resizing = 0;
    label.dragState = 0;
    if (label.x != label.dragStartX || label.y != label.dragStartY)
      ClampProblemLabel(label, label.x, label.y);
    return 1;
  }
  if (label.dragState == 0) {
    // A drag starts only when its first step falls inside the label, and returns 0 otherwise so
    // the caller can route the step elsewhere.
    if (!Contains(label, x, y)) return 0;
    label.dragState = 1;
    // The capture encodes the problem index above kRegionLabelBase; PressedLabel decodes it.
    input.scrollDrag = kRegionLabelBase + label.problem;
    label.dragStartX = label.x;
    label.dragStartY = label.y;
  }
  // Steps move the label freely, off the window too; the clamp waits for the drag's end.
  label.x += dx;
  label.y += dy;
  label.right = label.x + label.width;
  label.bottom = label.y + label.height;
  return 1;
}

void DrawProblemLabel(const ProblemLabel& label) {
  if (label.image) putimage(label.x, label.y, label.image);
}

void DrawProblemLabels() {
  // Back to front, so the first listed label is painted last and lies on top.
  for (int i = g_problemLabelOrder.count - 1; i >= 0; --i) {
    const int p = g_problemLabelOrder.problems[i];
    if (p < 0 || p >= kProblemLabelCapacity) continue;
    if (g_problemLabels[p].visible) DrawProblemLabel(g_problemLabels[p]);
  }
}

int ProblemLabelAt(int x, int y) {
  for (int i = 0; i < g_problemLabelOrder.count; ++i) {
    const int p = g_problemLabelOrder.problems[i];
    if (p < 0 || p >= kProblemLabelCapacity) continue;
    const ProblemLabel& label = g_problemLabels[p];
    if (label.visible && Contains(label, x, y)) return p;
  }
  return -1;
}

namespace {

// The label of the drag capture, else of the press; null when neither is a label.
ProblemLabel* PressedLabel(const InputState& input) {
  // A capture at or above kRegionLabelBase wins over the press region; a region below the base
  // gives a negative index that LabelOf rejects.
  const int32_t region = input.dragRegion >= kRegionLabelBase ? input.dragRegion : input.pressRegion;
  return LabelOf(region - kRegionLabelBase);
}

}  // namespace

bool DragPressedProblemLabel(InputState& input, int x, int y, int dx, int dy) {
  if (ProblemLabel* label = PressedLabel(input))
    return DragProblemLabel(input, *label, x, y, dx, dy, kDragStep) == 1;
  return false;
}

void ReleasePressedProblemLabel(InputState& input) {
  // The coordinates are unused at the end, since kDragEnd returns before any hit test.
  if (ProblemLabel* label = PressedLabel(input)) DragProblemLabel(input, *label, -1, -1, 0, 0, kDragEnd);
}

bool HoverProblemLabels(const InputState& input, int x, int y) {
  for (int i = 0; i < g_problemLabelOrder.count; ++i) {
    const int p = g_problemLabelOrder.problems[i];
    if (p < 0 || p >= kProblemLabelCapacity) continue;
    ProblemLabel& label = g_problemLabels[p];
    if (!label.visible) continue;
    if (input.hoverRegion == kRegionLabelBase + p)
      label.hoverAlpha = label.hoverAlpha >= 239 ? 255 : label.hoverAlpha + 16;
    else
      label.hoverAlpha = 192;
  }
  return ProblemLabelAt(x, y) >= 0;
}

bool RaiseProblemLabelAt(int x, int y) {
  const int p = ProblemLabelAt(x, y);
  if (p < 0) return false;
  ProblemLabelOrder& order = g_problemLabelOrder;
  // p was found in the list, so at is never -1; the entries in front of it shift back one place.
  const int at = FindListed(p);
  for (int i = at; i > 0; --i) order.problems[i] = order.problems[i - 1];
  order.problems[0] = p;
  return true;
}

int32_t ProblemLabelColourClass(int32_t problem) {
  if (problem < 0 || problem >= kProblemLabelCapacity) return 0;
  return g_problemLabels[problem].colourClass;
}

void OpenAllProblemLabels() {
  ClearProblemLabels();
  // Problems past the capacity get no label.
  const int count = static_cast<int>(std::min<uint32_t>(g_problemTable.root.count, kProblemLabelCapacity));
  for (int p = 0; p < count; ++p)
    if (const ProblemRecord* r = GetProblemRecord(p)) OpenProblemLabel(p, r->labelX, r->labelY, r->floating);
}

void ClearProblemLabels() {
  for (ProblemLabel& label : g_problemLabels) {
    FreeLabelImages(label);
    // Images are freed before the reset, since the default-constructed label drops the pointers.
    label = ProblemLabel{};
  }
  g_problemLabelOrder = ProblemLabelOrder{};
}

void RenderProblemLabelOf(int32_t problem) {
  if (ProblemLabel* label = LabelOf(problem)) RenderProblemLabel(*label);
}

bool ProblemLabelShown(int32_t problem) {
  const ProblemLabel* label = LabelOf(problem);
  return label && label->visible != 0;
}

void RefitProblemLabel(int32_t problem) {
  ProblemLabel* label = LabelOf(problem);
  if (!label) return;
  RemeasureProblemLabel(*label);
  ClampProblemLabel(*label, label->x, label->y);
  RenderProblemLabel(*label);
}

int32_t VisibleProblemLabels(int32_t* problems, int32_t capacity) {
  int32_t n = 0;
  // Stops at capacity, so a short buffer receives the front-most shown labels.
  for (int i = 0; i < g_problemLabelOrder.count && n < capacity; ++i) {
    const int p = g_problemLabelOrder.problems[i];
    if (ProblemLabelShown(p)) problems[n++] = p;
  }
  return n;
}

bool GetProblemLabelBox(int32_t problem, ProblemLabelBox* out) {
  if (!ProblemLabelShown(problem)) return false;
  const ProblemLabel& label = *LabelOf(problem);
  out->x = label.x;
  out->width = label.width;
  // secondY carries the label's bottom edge.
  out->secondY = label.bottom;
  out->height = label.height;
  return true;
}
