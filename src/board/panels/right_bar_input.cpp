// Pointer and key input of the right bar: tabs, rows, the float toggle,
// the row buttons, the thumb, and Esc.
#include <algorithm>

#include "board/cards/case_view_tables.h"
#include "board/cards/shown_cards.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/state/input_state.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/key_code.h"
#include "storage/case_grid.h"
#include "storage/workspace_header.h"

namespace {

// True only when the shown list scrolls and the point lies strictly inside the 10-pixel-wide thumb
// column at s.x, between the thumb's current top and bottom.
bool InThumb(const ListScroll& s, int32_t mx, int32_t my) {
  return s.Scrolls() && mx > s.x && mx < s.x + 10 && my > s.y + s.thumbPos && my < s.y + s.thumbPos + s.thumbLength;
}

// The problem and sentry lists stand alike: rows 64 px apart from the
// list's top, counted from the first row scrolled into view, each taking the
// first 33 px of its place. The row under my, or index -1 between rows.
struct UpperRow {
  // index -1 means no row; top is the hit row's screen y.
  int32_t index = -1, top = 0;
};

// Rows are tried from the first scrolled-into-view one down to the last record, so a point below
// the list's visible part still maps to a row; callers bound my first. Example: listTop 200,
// firstRow 2, my 270: row 2 spans 200 to 233 and misses, row 3 starts at 264 and hits, giving {3,
// 264}.
UpperRow UpperRowAt(int32_t listTop, const ListScroll& s, int32_t count, int32_t my) {
  for (int32_t j = std::max(s.firstRow, 0); j < count; ++j) {
    const int32_t rowTop = listTop + 64 * (j - s.firstRow);
    if (my > rowTop && my < rowTop + 33) return {j, rowTop};
  }
  return {};
}

// Nothing to collect when no card is shown; otherwise only the front card in the order is
// refreshed.
void CollectFrontCardReferences() {
  if (g_caseViewCount > 0) RecollectCardReferences(g_caseViewOrder[0]);
}

}  // namespace

// Counts and element bars are rebuilt even when the same problem is picked again; only a real
// change writes and saves the workspace header.
void CRightBar::SelectProblem(int problem) {
  if (!GetProblemRecord(problem)) return;
  const bool changed = problem != selectedProblem;
  selectedProblem = problem;
  CountProblemStatuses(problem);
  BuildElementStatusBars();
  if (changed) {
    EditWorkspaceHeader([problem](WorkspaceHeader& h) { h.selectedProblem = problem; });
    SaveWorkspaceHeader();
  }
  CollectFrontCardReferences();
}

// Picking the already active sentry does nothing. The window is computed before the timelines and
// highlights are rebuilt, because ApplySentryHighlights does nothing without a computed window.
void CRightBar::ActivateSentry(int sentry) {
  if (sentry == activeSentry || !GetSentryRecord(sentry)) return;
  activeSentry = sentry;
  ComputeSentryWindow(sentry);
  if (g_rightBarHooks.rebuildAssessmentTimelines) g_rightBarHooks.rebuildAssessmentTimelines();
  ApplySentryHighlights(sentry);
  g_explorerSentryMarksStale = 1;
  RestartWatchPulse();
}

// Both branches save the problem head before telling peers, and an event is queued only when peers
// are connected.
void CRightBar::ToggleFloat() {
  ProblemRecord* p = GetProblemRecord(selectedProblem);
  if (!p) return;
  const int problem = selectedProblem;
  if (p->floating) {
    p->floating = 0;
    if (g_rightBarHooks.hideProblemLabel) g_rightBarHooks.hideProblemLabel(problem);
    SaveProblemHead(problem);
    if (g_peerCount > 0)
      if (auto event = NewProblemEvent(UNFLOAT_PROBLEM, problem)) QueueChangeEvent(std::move(event));
  } else {
    p->floating = 1;
    // A label that was never placed gets the fixed spot (500, 100) before it is shown.
    if (p->labelX == kLabelNotPlaced || p->labelY == kLabelNotPlaced) {
      p->labelX = 500;
      p->labelY = 100;
    }
    if (g_rightBarHooks.showProblemLabel) g_rightBarHooks.showProblemLabel(problem);
    SaveProblemHead(problem);
    CountProblemStatuses(problem);
    if (g_rightBarHooks.renderProblemLabel) g_rightBarHooks.renderProblemLabel(problem);
    if (g_peerCount > 0)
      if (auto event = NewProblemEvent(FLOAT_PROBLEM, problem)) QueueChangeEvent(std::move(event));
  }
  CollectFrontCardReferences();
}

// All hover and tab states are cleared on each call and set again from the current point. Only the
// first area the point falls in is handled, in this order: tabs, thumb, then the shown tab's
// areas.
void CRightBar::OnMouse(const PointerFrame& p) {
  const int32_t mx = p.x, my = p.y;
  thumbHover = 0;
  floatHover = assessHover = assistantHover = 0;
  for (int i = 0; i < 2; ++i) tabState[i] = i == tab;
  ClearHover();
  if (!shown || (mx == -1 && my == -1)) return;
  const int32_t captionY = y + 18;
  for (int i = 0; i < 2; ++i) {
    const Rect caption{captionX[i], captionY, captionW[i], 25};
    if (!caption.Contains(mx, my)) continue;
    tabState[i] = 1;
    // The sentries tab only lays out its list; returning to problems runs the full Layout.
    if (ClickedOn(caption, p) && i != tab) {
      tab = i;
      if (tab == TAB_SENTRIES) LayoutList();
      else Layout();
      for (int k = 0; k < 2; ++k) tabState[k] = k == tab;
    }
    return;
  }
  if (InThumb(ShownScroll(), mx, my)) {
    thumbHover = 1;
    return;
  }
  const int32_t panelTop = elementPanelTop();
  if (tab == TAB_PROBLEMS) {
    // The toggle's outline counts too: the bar ends at the window's edge,
    // so only its columns x + 203 to x + 207 can be pointed at at all.
    const Rect floatToggle = AreaFrom(x + 203, panelTop + 40, 14, 14);
    if (floatToggle.Contains(mx, my)) {
      floatHover = 1;
      if (ClickedOn(floatToggle, p)) ToggleFloat();
      return;
    }
    // The problem rows' band ends at x + 187, so the float toggle's columns to the right stay
    // separate.
    if (mx > x && mx < x + 187 && my > listTop() && my < y + problemListHeight() + 56) {
      const UpperRow row = UpperRowAt(listTop(), problemScroll, problemCount, my);
      if (row.index < 0) return;
      const int32_t j = row.index;
      hoverProblem = j;
      const Rect rowArea{x, row.top, 187, 33};
      const Rect assess{x + 98, row.top + 6, 39, 21}, assistant{x + 140, row.top + 6, 40, 21};
      if (assess.Contains(mx, my)) {
        assessHover = 1;
        if (ClickedOn(assess, p) && g_rightBarHooks.assessProblem) g_rightBarHooks.assessProblem(j);
      } else if (assistant.Contains(mx, my)) {
        assistantHover = 1;
        if (ClickedOn(assistant, p) && g_rightBarHooks.assistantButton) g_rightBarHooks.assistantButton(mx, my);
      } else if (ClickedOn(rowArea, p) && !p.PressedIn(assess) && !p.PressedIn(assistant)) {
        SelectProblem(j);
      }
      return;
    }
    // Element rows are 30 px apart from panelTop - 5 with exclusive bounds. Example: panelTop 500,
    // my 540 falls in 525 to 555, so element 1 is hovered.
    if (mx > x && mx < x + 208 && my > panelTop - 5 && my < panelTop + 295)
      for (int e = 0; e < kProblemElements; ++e)
        if (my > panelTop - 5 + 30 * e && my < panelTop + 25 + 30 * e) {
          hoverElement = e;
          return;
        }
    return;
  }
  if (mx > x && mx < x + 187 && my > listTop() && my < listTop() + sentryListHeight()) {
    const UpperRow row = UpperRowAt(listTop(), sentryScroll, sentryCount, my);
    if (row.index < 0) return;
    hoverSentry = row.index;
    if (ClickedOn({x, row.top, 187, 33}, p)) ActivateSentry(row.index);
    return;
  }
  const SentryRecord* active = GetSentryRecord(activeSentry);
  if (active && mx > x && mx < x + 208 && my > panelTop && my < panelTop + 300) {
    // Watch rows start at panelTop; my 545 with panelTop 500 gives row 1, taken only when fewer
    // rows than the clamped watch count exist above it.
    const int32_t i = (my - panelTop) / 30;
    if (i < WithinRange(active->watchCount, 0, kSentryWatch) && my < panelTop + 30 * i + 30) hoverWatch = i;
  }
}

// ref is written whenever the index is in range, even when no case record stands behind it and
// false is returned.
bool CRightBar::HoveredWatchCase(NodeRef* ref) const {
  const SentryRecord* active = GetSentryRecord(activeSentry);
  if (!active || hoverWatch < 0 || hoverWatch >= WithinRange(active->watchCount, 0, kSentryWatch)) return false;
  *ref = active->watchRefs[hoverWatch];
  return GetCaseRecord(*ref) != nullptr;
}

// The release is always taken. While the thumb is dragged, each step is passed to OnWheel. A press
// in the bar's top 60 px claims the drag region, and every later step is then swallowed.
bool CRightBar::OnDrag(InputState& input, int32_t mx, int32_t my, int32_t pixels, DragEvent event) {
  if (event == kDragEnd) {
    OnRelease(input);
    return true;
  }
  if (thumbDragging) {
    OnWheel(-9999, pixels);
    return true;
  }
  if (input.dragRegion == RIGHT_BAR) return true;
  if (mx > x && mx < x + width && my > y && my < y + 60) {
    input.dragRegion = RIGHT_BAR;
    return true;
  }
  if (InThumb(ShownScroll(), mx, my)) {
    thumbDragging = 1;
    input.dragRegion = RIGHT_BAR;
    // The thumb drag is started before the first OnWheel step so that the step applies to it.
    ShownScroll().StartThumbDrag();
    OnWheel(-9999, pixels);
    return true;
  }
  return false;
}

void CRightBar::OnRelease(InputState& input) {
  if (input.dragRegion == RIGHT_BAR) input.dragRegion = kDragNone;
  thumbDragging = 0;
}

void CRightBar::OnWheel(int32_t delta, int32_t pixels) {
  ShownScroll().Scroll(delta, pixels, tab == TAB_PROBLEMS ? problemCount : sentryCount);
}

// Only Esc acts: the header's shown flag is cleared and saved before the hook runs, the panel
// closes and focus is restored.
void CRightBar::OnKey(InputState& input, KeyCode key) {
  if (key != kKeyEsc) return;
  EditWorkspaceHeader([](WorkspaceHeader& h) { h.rightBarShown = 0; });
  SaveWorkspaceHeader();
  if (g_rightBarHooks.hidden) g_rightBarHooks.hidden();
  ClosePanel(RIGHT_BAR);
  RestoreFocus(input);
}
