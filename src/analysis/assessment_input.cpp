// The window's answers to the shell's mouse, drag and wheel calls.
#include "analysis/assessment_window.h"
#include "board/panels/panel_stack.h"
#include "board/state/input_state.h"
#include "platform/key_code.h"

namespace {

constexpr int32_t kIdleMarker = -9999;

void SetDragRegion(InputState& input, int32_t region) { input.dragRegion = region; }

// What the window's drag holds in the main view's capture.
enum class DragFlags { kNone, kScroll, kResize };

// The main view's scroll drag is 1 or -1 (a 0 left behind would keep the
// empty board from panning), and a resize remembers which panel's edge is
// dragged so the cards take no hover.
void SetDragFlags(InputState& input, DragFlags flags) {
  // Only kScroll gives 1; kNone and kResize both leave -1.
  input.scrollDrag = flags == DragFlags::kScroll ? 1 : -1;
  input.resizing = flags == DragFlags::kResize ? 1 : 0;
  // A resize keeps the region where the press began; every other mode clears it.
  input.resizeRegion = flags == DragFlags::kResize ? input.pressRegion : REGION_NONE;
}

}  // namespace

// Relative to the window's origin: the tab row starts 18 below the top and is 22 tall, one wider
// than the measured tab.
Rect CAssessmentWindow::TabArea(int i) const { return AreaFrom(x + tabX[i], y + 18, tabWidth[i] + 1, 22); }

// Every call first clears all hover state and re-marks the current tab, then gives the pointer to
// the first area that holds it: minimise, close, then (unless minimised) the tab strip, the page's
// names and the chart bubbles.
void CAssessmentWindow::OnMouse(InputState& input, const PointerFrame& pointer) {
  const int32_t px = pointer.x, py = pointer.y;
  hoveredEntry = -1;
  for (uint8_t& h : chartHover) h = 0;
  hoverKind = -1;
  report.hoveredNode = -1;
  report.category.hoverColumn = report.difficulty.hoverColumn = report.cognition.hoverColumn = -1;
  report.dates.hoverEntry = -1;
  for (uint8_t& h : buttonHover) h = 0;
  for (uint8_t& h : tabHover) h = 0;
  tabHover[currentTab] = 1;
  if (px == PointerFrame::kNowhere) return;  // away: nothing hovered

  if (minimiseButton.Contains(px, py)) {
    // Index of the title button shown: 0 minimise while expanded, 1 restore while minimised.
    const int shown = minimised ? 1 : 0;
    if (ClickedOn(minimiseButton, pointer)) {
      // The clicked button's image changes, so its hover is dropped; the new height is laid out
      // and the position checked again.
      buttonHover[shown] = 0;
      minimised = minimised ? 0 : 1;
      Layout();
      ClampPosition(x, y);
    } else {
      buttonHover[shown] = 1;
    }
    return;
  }
  if (closeButton.Contains(px, py)) {
    if (ClickedOn(closeButton, pointer)) Close(input);
    else buttonHover[2] = 1;
    return;
  }
  if (minimised) return;
  const int stripRight = x + tabX[kAssessmentTabs - 1] + tabWidth[kAssessmentTabs - 1];
  // The strip runs from the first tab's left to the last tab's right edge, rows y+18 to y+39; a
  // pointer in a gap between tabs is still taken and reaches no page.
  if (px >= x + tabX[0] && px <= stripRight && py >= y + 18 && py <= y + 18 + 21) {
    for (int i = 0; i < kAssessmentTabs; ++i) {
      if (!TabArea(i).Contains(px, py)) continue;
      if (ClickedOn(TabArea(i), pointer)) {
        currentTab = i;
        // Scrolls so that the section's top meets the viewport's top: a sectionY of 400 gives
        // scrollY -400.
        scrollY = -sectionY[i];
        PaintReport();
      } else {
        tabHover[i] = 1;
      }
    }
    return;
  }
  // The page starts 69 below the window's top. With y=100, scrollY=-400 and py=300, pageY =
  // 300-(100+69-400) = 531.
  const int pageX = px - (x + scrollX), pageY = py - (y + 69 + scrollY);
  for (size_t i = 0; i < report.hitEntries.size(); ++i) {
    const ReportHitEntry& e = report.hitEntries[i];
    if (e.tab != currentTab) continue;
    // Strict bounds, so edge pixels miss; the first match wins, and its index is what
    // AssessmentHoveredCase reads.
    if (pageX > e.x && pageX < e.x + e.w && pageY > e.y && pageY < e.y + e.h) {
      hoveredEntry = static_cast<int32_t>(i);
      PaintReport();
      return;
    }
  }
  // Only tabs 2 to 5 have bubble charts, so chartHover is indexed 0 to 3; HitBubble writes
  // hoverKind.
  if (currentTab >= kTabCategory && currentTab <= kTabCognition &&
      HitBubble(report, currentTab, pageX, pageY, &hoverKind)) {
    chartHover[currentTab - kTabCategory] = 1;
    PaintReport();
  }
}

// When no drag is in progress, the first event picks the mode from the press: the 11-pixel grip at
// the bottom right resizes, the top 32 rows move, the page below scrolls. Returns 1 when the
// window takes the event.
int CAssessmentWindow::OnDrag(InputState& input, int32_t px, int32_t py, int32_t dx, int32_t dy, DragEvent event) {
  if (event == kDragEnd) {
    SetDragRegion(input, -1);
    (void)kIdleMarker;
    dragMode = AssessmentDrag::kNone;
    scrollDragging = 0;
    SetDragFlags(input, DragFlags::kNone);
    // Clamped only when the position differs from where the last move began.
    if (x != moveStartX || y != moveStartY) ClampPosition(x, y);
    return 1;
  }
  if (dragMode == AssessmentDrag::kNone && !resizing) {
    // With x=100 and width=1050, the grip spans px 1139 to 1150, edges included.
    if (px >= x + width - 11 && px <= x + width && py >= y + height - 11 && py <= y + height) {
      resizing = 1;
      SetDragFlags(input, DragFlags::kResize);
      oldRight = x + width;
      oldBottom = y + height;
    } else if (px > x && px < x + width && py > y && py < y + 32) {
      moveStartX = x;
      moveStartY = y;
      dragMode = AssessmentDrag::kMove;
      SetDragRegion(input, traits.panelId);
    } else if (px >= x + 1 && px < x + 1 + contentWidth && py >= y + 32 + 69 && py < y + 32 + contentHeight) {
      dragMode = AssessmentDrag::kScroll;
      scrollDragging = 1;
      SetDragFlags(input, DragFlags::kScroll);
      SetDragRegion(input, traits.panelId);
    }
  }
  // While resizing only the pointer is recorded; the size changes in EndResize.
  if (resizing) {
    SetDragRegion(input, traits.panelId);
    resizeX = px;
    resizeY = py;
    return 1;
  }
  switch (dragMode) {
    case AssessmentDrag::kMove:
      // The deltas apply directly; clamping waits for the drag's end.
      x += dx;
      y += dy;
      Layout();
      PaintReport();
      return 1;
    case AssessmentDrag::kScroll:
      // Dragging down raises scrollY and pulls the page down; nothing bounds it here.
      scrollY += dy;
      PaintReport();
      return 1;
    default:
      return 0;
  }
}

void CAssessmentWindow::EndResize(InputState& input, int32_t px, int32_t py) {
  SetDragFlags(input, DragFlags::kNone);
  const bool resized = resizing != 0;
  if (resizing) {
    // Grows by the pointer's offset from the old corner: oldRight 1150 and px 1050 give width -100
    // before the minimums.
    width += px - oldRight;
    height += py - oldBottom;
    resizing = 0;
  }
  // The minimums hold even when no resize took place.
  if (width < titleWidth) width = titleWidth;
  if (height < 100) height = 100;
  if (resized) {
    // The size the user gave it, as far as the main window has room for it.
    wantedWidth = width;
    wantedHeight = height;
    FitInMainWindow();
  } else {
    Layout();
  }
  // Images are made again for the new size before the repaint.
  LoadImages();
  PaintReport();
}

void CAssessmentWindow::OnWheel(int32_t delta) {
  // A fixed 100 per event, whatever the magnitude; a delta of 0 counts as negative and gives -100.
  scrollY += delta > 0 ? 100 : -100;
  PaintReport();
}

void CAssessmentWindow::OnKey(InputState& input, KeyCode key) {
  // Esc closes the window as its close button does; it takes no other key.
  if (key == kKeyEsc) Close(input);
}
