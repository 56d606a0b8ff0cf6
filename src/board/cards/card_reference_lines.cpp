/*
 * Draws the front card's lines to things outside the board and the link-drag overlay, and gathers
 * the data those lines need. CollectReferencingProblems and CollectElementRefs fill the card's
 * label and element lists, which DrawProblemLines and DrawElementLines read later. The timeline
 * line's geometry goes through the card's connector array, like the board connectors.
 * Floating-label data comes only through the g_cardLineSources hooks. Each draw returns early when
 * its source, the record or the canvas is missing.
 */
#include "board/cards/card_reference_lines.h"

#include "board/cards/card_link_lines.h"
#include "board/cards/card_palette.h"
#include "board/cards/case_view.h"
#include "board/cases/case_links.h"
#include "board/cases/link_drag.h"
#include "board/panels/panel_stack.h"
#include "board/panels/problem_picker.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/panels/timeline_panel.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "platform/blit.h"
#include "platform/draw.h"
#include "platform/hook_tables.h"
#include "platform/text.h"
#include "storage/capacities.h"

CardLineSources g_cardLineSources;
// Registers the hook table under its name during static initialisation; nothing reads the bool
// itself.
[[maybe_unused]] static const bool g_cardLineSourcesListed = ListHookTable("g_cardLineSources", g_cardLineSources);

namespace {

constexpr color_t kStatusLineColours[4] = {0xFF616161, 0xFF22B14C, 0xFFB9001C, 0xFFC4BA00};
constexpr color_t kDragLineColour = 0xFF5300A6;
constexpr color_t kDragShadowColour = 0xFF8E8E8E;
constexpr int32_t kDragHandleSize = 9;
constexpr int32_t kHintBoxWidth = 96, kHintBoxHeight = 22;
constexpr int32_t kElementRowHeight = 30;
constexpr int32_t kRightBarListWidth = 208;
constexpr int32_t kMaxReferencingLabels = 100;

// Masking with 3 keeps the index inside the four-entry table for any status value.
color_t StatusLineColour(const CCaseView& card) { return kStatusLineColours[card.record->status & 3]; }
color_t TimelineLineColour() { return CurrentSkin() == kSkinStars ? 0xFF7F7F7F : 0xFFC8C8C8; }
color_t HintTextColour() { return CurrentSkin() == kSkinStars ? 0xFFEBEBEB : 0xFF010101; }

// The small images of the drag: a handle disc and the hint box.
PIMAGE DragHandle() {
  // Built on the first call and kept afterwards. The fill is inset 1 px, so a shadow-coloured
  // border surrounds it.
  static ImagePtr handle;
  if (!handle) {
    handle.reset(newimage(kDragHandleSize, kDragHandleSize));
    setfillcolor(kDragLineColour, handle.get());
    bar(1, 1, kDragHandleSize - 1, kDragHandleSize - 1, handle.get());
    setcolor(kDragShadowColour, handle.get());
    rectangle(0, 0, kDragHandleSize, kDragHandleSize, handle.get());
  }
  return handle.get();
}

PIMAGE HintBox() {
  static ImagePtr boxes[2];
  // Caches one box for the stars skin and one for every other skin, so each box is built once.
  const int skin = CurrentSkin() == kSkinStars ? 0 : 1;
  if (!boxes[skin]) {
    boxes[skin].reset(newimage(kHintBoxWidth, kHintBoxHeight));
    setfillcolor(skin == 0 ? 0xFF253E50 : 0xFFFCFCFC, boxes[skin].get());
    bar(0, 0, kHintBoxWidth, kHintBoxHeight, boxes[skin].get());
    setcolor(skin == 0 ? 0xFF0D1B22 : 0xFFB0B0B0, boxes[skin].get());
    rectangle(0, 0, kHintBoxWidth, kHintBoxHeight, boxes[skin].get());
  }
  return boxes[skin].get();
}

void DrawHint(const InputState& input, const char* text, PIMAGE dst) {
  // The box sits 17 px above the pointer, and the text is placed 5 px right of and 12 px above the
  // pointer, inside the box.
  putimage(dst, input.mouseX, input.mouseY - 17, HintBox());
  setfont(-14, 0, "微软雅黑", dst);
  setbkmode(TRANSPARENT, dst);
  setcolor(HintTextColour(), dst);
  outtextxy(input.mouseX + 5, input.mouseY - 12, text, dst);
}

// The element list while the right bar is shown and open on its problems
// tab (the sentry tab shows the watch list where the element rows were).
bool ElementList(ElementListBox* out) {
  // Returns false without writing out when the bar is missing, hidden or on another tab.
  if (!g_rightBar || !g_rightBar->shown || g_rightBar->tab != TAB_PROBLEMS) return false;
  out->x = g_rightBar->x;
  out->top = g_rightBar->elementPanelTop();
  return true;
}

// The timeline's selected entry while the timeline is shown and open.
bool TimelineEntry(TimelineEntryBox* out) {
  const CTimelinePanel* t = g_timelinePanel;
  if (!t || !PanelIsOpen(TIMELINE)) return false;
  const int32_t entry = t->selectedEntry;
  // The selected entry must index both coordinate arrays; a negative selection fails this check.
  if (entry < 0 || entry >= static_cast<int32_t>(t->entryX.size()) ||
      entry >= static_cast<int32_t>(t->entryY.size()))
    return false;
  out->panelX = t->x0;
  out->panelY = t->y0;
  out->panelWidth = t->width;
  // listOffsetY stays 0, so only the horizontal scroll shifts the entry.
  out->listOffsetX = t->scroll;
  out->listOffsetY = 0;
  out->entryX = t->entryX[entry];
  out->entryY = t->entryY[entry];
  return true;
}

}  // namespace

int32_t FindElementLinkOf(int32_t problem, int32_t element, const ObjectKey& key) {
  return FindElementLink(ProblemElementAt(problem, element), key);
}

void CollectReferencingProblems(CCaseView& card) {
  card.referencingLabelCount = 0;
  if (!card.record || !g_cardLineSources.visibleLabels) return;
  int32_t problems[kMaxReferencingLabels];
  const int32_t n = CapAt<int32_t>(g_cardLineSources.visibleLabels(problems, kMaxReferencingLabels),
                                   kMaxReferencingLabels);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t e = 0; e < kProblemElements; ++e) {
      // Each problem is recorded once, at the first of its elements that links to the card's own
      // key; the break skips its remaining elements.
      if (FindElementLinkOf(problems[i], e, card.record->ownKey) < 0) continue;
      card.referencingLabels[card.referencingLabelCount++] = problems[i];
      break;
    }
  }
}

int32_t CollectElementRefs(CCaseView& card) {
  const int32_t selected = RightBarSelectedProblem();
  card.elementProblem = selected;
  card.elementCount = 0;
  // With no selection, elementCount is 0 and the elements array is left as it was.
  if (selected < 0 || !card.record) return selected;
  // Slots past elementCount read -1 after this fill.
  for (int32_t& e : card.elements) e = -1;
  for (int32_t e = 0; e < kProblemElements; ++e)
    if (FindElementLinkOf(selected, e, card.record->ownKey) >= 0) card.elements[card.elementCount++] = e;
  return selected;
}

void GetTimelineConnector(CCaseView& card, const TimelineEntryBox& box) {
  int32_t* c = card.connector;
  const int32_t w = card.FormWidth(), h = card.FormHeight();
  // The line starts 10 px left of the card's centre.
  c[kConnStartX] = card.x + w / 2 - 10;
  c[kConnStartY] = card.y + h / 2;
  const int32_t e = box.panelX + box.listOffsetX + box.entryX;
  // An entry scrolled out of the panel ends 10 px outside the nearer edge. For example, with
  // panelX 100 and width 200, e 350 exceeds 300 and gives an end x of 310, while e 150 gives 156.
  if (e < box.panelX)
    c[kConnEndX] = box.panelX - 10;
  else if (e > box.panelX + box.panelWidth)
    c[kConnEndX] = box.panelX + box.panelWidth + 10;
  else
    c[kConnEndX] = e + 6;
  c[kConnEndY] = box.panelY + box.listOffsetY + box.entryY;
  // The first leg is half the vertical distance from the card's top to the entry, and
  // DrawTimelineLine uses it for the elbow.
  const int32_t dx = e - card.x, dy = c[kConnEndY] - card.y;
  c[kConnFirstLeg] = dy / 2;
  c[kConnRun] = dx;
  c[kConnLastLeg] = dy / 2;
}

void DrawProblemLines(CCaseView& card) {
  if (!card.record || !g_boardCanvas || card.referencingLabelCount <= 0 || !g_cardLineSources.labelBox) return;
  PIMAGE canvas = g_boardCanvas;
  const color_t colour = StatusLineColour(card);
  const int32_t w = card.FormWidth();
  const int32_t n = CapAt<int32_t>(card.referencingLabelCount, kMaxReferencingLabels);
  int32_t offset = 0;
  for (int32_t i = 0; i < n; ++i) {
    ProblemLabelBox label;
    if (!g_cardLineSources.labelBox(card.referencingLabels[i], &label)) continue;
    // Starts 15 px below the card's top, shifted right by offset. For example, with w 220 each
    // label adds 10, so the tenth label and every later one start 90 px right of the centre.
    const int32_t sx = card.x + offset + w / 2, sy = card.y + 15;
    // Ends at the label's horizontal centre, half its height above secondY.
    const int32_t ex = label.x + label.width / 2, ey = label.secondY - label.height / 2;
    putpixel(sx, sy, colour, canvas);
    setcolor(colour, canvas);
    line(sx, sy, ex, ey, canvas);
    line(sx + 1, sy, ex + 1, ey, canvas);
    // The line ends in the case's status dot, keyed on its black ground.
    putimage_alphatransparent(canvas, g_statusDotImages[card.record->status & 3], ex - 4, ey - 4,
                              0xFF000000, 255);
    // The start points spread over the first nine labels only.
    if (i < 9) offset += w / 22;
  }
}

void DrawElementLines(CCaseView& card) {
  if (!card.record || !g_boardCanvas || card.elementCount <= 0) return;
  ElementListBox list;
  if (!ElementList(&list)) return;
  PIMAGE canvas = g_boardCanvas;
  const color_t colour = StatusLineColour(card);
  const int32_t w = card.FormWidth(), h = card.FormHeight();
  const int32_t count = CapAt<int32_t>(card.elementCount, kProblemElements);
  // Starts at the card's vertical centre, raised by half the row count in pixels.
  const int32_t startY = card.y + h / 2 - count / 2;
  // When true, lines run from the card's left edge to the list's right edge. Otherwise they run
  // from the card's centre to the list's left edge. The right bar records the choice as
  // elementLineSide, 0 or 1.
  const bool fromLeftEdge = card.x > list.x + kRightBarListWidth || card.x + w >= list.x;
  if (g_rightBar) g_rightBar->elementLineSide = fromLeftEdge ? 0 : 1;
  setcolor(colour, canvas);
  for (int32_t i = 0; i < count; ++i) {
    // Rows are 30 px high, so adding 15 reaches a row's middle. For example, element 2 with top
    // 100 gives y 175.
    const int32_t rowY = list.top + card.elements[i] * kElementRowHeight + 15;
    const int32_t sx = fromLeftEdge ? card.x + 1 : card.x + w / 2;
    const int32_t ex = fromLeftEdge ? list.x + kRightBarListWidth - 1 : list.x + 1;
    line(sx, startY, ex, rowY, canvas);
    putpixel(sx, startY, colour, canvas);
    putpixel(ex, rowY, colour, canvas);
  }
}

void DrawTimelineLine(CCaseView& card) {
  if (!card.record || !g_boardCanvas) return;
  TimelineEntryBox box;
  if (!TimelineEntry(&box)) return;
  PIMAGE canvas = g_boardCanvas;
  GetTimelineConnector(card, box);
  const int32_t* c = card.connector;
  const int32_t elbowY = c[kConnStartY] + c[kConnFirstLeg];
  setlinestyle(CENTER_LINE, 2, canvas);
  setcolor(TimelineLineColour(), canvas);
  // A diagonal runs from the start to the end x at elbow height, then a vertical runs down to the
  // entry.
  line(c[kConnStartX], c[kConnStartY], c[kConnEndX], elbowY, canvas);
  line(c[kConnEndX], elbowY, c[kConnEndX], c[kConnEndY], canvas);
  setlinestyle(SOLID_LINE, 1, canvas);
}

void DrawLinkDragOverlay(const InputState& input, PIMAGE dst) {
  if (!LinkDragRunning()) return;
  // A null dst draws onto the board canvas.
  PIMAGE canvas = dst ? dst : g_boardCanvas;
  const CCaseView* source = ShownCardOf(g_linkDrag.caseRef);
  const bool fromCard = source && source->record && source->Form() != FORM_MAP &&
                        (g_linkDragKind == kDragFromCard || g_linkDragKind == kDragFromBoardManager);
  // Only a drag begun on a card or in the board manager has a start point to
  // draw its line from; a map card draws none.
  if (fromCard) {
    const int32_t sx = g_linkDrag.startX, sy = g_linkDrag.startY;
    setcolor(kDragLineColour, canvas);
    // Four lines, offset 0 or 1 px at each end, give a 2 px wide line, and a shadow line follows 1
    // px below.
    for (int32_t a = 0; a < 2; ++a)
      for (int32_t b = 0; b < 2; ++b) line(sx + a, sy, input.mouseX + b, input.mouseY, canvas);
    setcolor(kDragShadowColour, canvas);
    line(sx, sy + 1, input.mouseX, input.mouseY + 1, canvas);
    // The 9 px handle is centred on the start point and blended at alpha 239.
    putimage_alphablend(canvas, DragHandle(), sx - 4, sy - 4, 239);
  }
  // Choosing the hint also stores the picker's hovered row as the drop target.
  const char* text = nullptr;
  if (ProblemPickerOpen()) {
    const int32_t row = g_problemPicker.highlighted;
    if (row >= 0) {
      // Written whenever a row is highlighted, whether or not that row already links the case.
      g_linkDrag.target.board = row;
      // The hint appears only when that element already holds the dragged case.
      if (FindElementLinkOf(g_problemPicker.problem, row, g_linkDrag.caseKey) >= 0) text = "    删除关联";
    }
  } else if (IsCardRegion(input.hoverRegion)) {
    // Only kDropSelf and kDropLinked produce a hint; any other result shows none.
    const LinkDropHint hint = ClassifyLinkDrop(input);
    if (hint == kDropSelf) text = " 不能关联自己";
    if (hint == kDropLinked) text = "    删除关联";
  }
  if (text) DrawHint(input, text, canvas);
}

void DrawFrontCardLines(CCaseView& front) {
  // Element lines come first, so the problem, link and timeline lines drawn after them paint over
  // them.
  DrawElementLines(front);
  DrawProblemLines(front);
  DrawLinkLines(front, 0);
  DrawTimelineLine(front);
}
