/*
 * Fills the global callback tables (link drop targets, change applier calls, right bar hooks, card
 * line sources and bar calls) with functions that read and change the board panels, right bar,
 * timeline, assessment windows and floating problem labels through their global pointers. Each
 * callback tests its panel pointer first, so with a panel absent it answers false, -1 or 0, or
 * does nothing. Problem indices are checked against the label capacity or the slot count before
 * any array is indexed.
 */
#include "shell/entry/panel_targets_wiring.h"

#include <algorithm>

#include "analysis/assessment_window.h"
#include "assistant/ask_panel.h"
#include "assistant/assistant_window.h"
#include "assistant/report_panel.h"
#include "board/cards/card_reference_lines.h"
#include "board/cases/link_drag.h"
#include "board/panels/board_manager.h"
#include "board/panels/board_manager_status_bar.h"
#include "board/panels/navigator.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "collab/apply_calls.h"
#include "shell/bars/bar_calls.h"
#include "shell/bars/left_bar.h"
#include "shell/commands/panel_targets_internal.h"
#include "shell/view/main_view.h"
#include "shell/view/problem_labels.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/workspace_header.h"

namespace {

// Guards every index into g_problemLabels: -1 and kProblemLabelCapacity itself are both rejected.
bool ValidLabel(int problem) { return problem >= 0 && problem < kProblemLabelCapacity; }

// ---- link drop targets ----

bool PanelCase(int32_t region, NodeRef* out) {
  if (region == BOARD_MANAGER) return g_boardManager && g_boardManager->HoveredCase(true, out);
  if (region == SEARCH) {
    const NodeRef* hit = SelectedSearchResult();
    if (!hit) return false;
    *out = *hit;
    return true;
  }
  if (region == TIMELINE) {
    if (!g_timelinePanel) return false;
    const int32_t entry = g_timelinePanel->selectedEntry;
    // A selectedEntry of -1 (nothing selected) or one past the end of entries falls out here,
    // before entries is indexed.
    if (entry < 0 || entry >= static_cast<int32_t>(g_timelinePanel->entries.size())) return false;
    const TimelineBinding& binding = g_timelinePanel->entries[entry];
    // A bound timeline entry is not offered as a case to link to.
    if (binding.boundFlag != 0) return false;
    *out = binding.ref;
    return true;
  }
  if (region == CASE_ASSESSMENT || region == PROBLEM_ASSESSMENT) {
    // The two assessment windows are read the same way; only the pointer differs by region, and a
    // closed window offers nothing.
    const CAssessmentWindow* w = region == CASE_ASSESSMENT ? g_caseAssessment : g_problemAssessment;
    if (!w || !w->open) return false;
    const int32_t entry = w->hoveredEntry;
    if (entry < 0 || entry >= static_cast<int32_t>(w->report.hitEntries.size())) return false;
    const NodeRef& node = w->report.hitEntries[entry].node;
    // A hit that is not a case (kind other than kNodeCase) is not a drop target.
    if (node.kind != kNodeCase) return false;
    *out = node;
    return true;
  }
  return false;
}

bool HoveredElement(NodeRef* out) {
  // An element needs both a selected problem and a hovered element; the reference carries 0, the
  // problem, the element and -1.
  if (!g_rightBar || g_rightBar->selectedProblem < 0 || g_rightBar->hoverElement < 0) return false;
  *out = NodeRef{0, g_rightBar->selectedProblem, g_rightBar->hoverElement, -1};
  return true;
}

bool HoveredSentry(NodeRef* out) {
  // The sentry index fills both middle fields of the reference.
  if (!g_rightBar || g_rightBar->hoverSentry < 0) return false;
  *out = NodeRef{0, g_rightBar->hoverSentry, g_rightBar->hoverSentry, -1};
  return true;
}

void InstallLinkDropTargets() {
  LinkDropTargets& t = g_linkDropTargets;
  t.panelCase = PanelCase;
  // -1 stands for no right bar, so no tab matches.
  t.rightBarTab = [] { return g_rightBar ? g_rightBar->tab : -1; };
  t.hoveredElement = HoveredElement;
  t.hoveredSentry = HoveredSentry;
  t.hoveredWatchedCase = [](NodeRef* out) { return g_rightBar && g_rightBar->HoveredWatchCase(out); };
  // The element is first resolved to its record by ProblemElementAt; the link index found is
  // narrowed to int32_t.
  t.findElementLink = [](int32_t problem, int32_t element, const ObjectKey& key) {
    return static_cast<int32_t>(FindElementLink(ProblemElementAt(problem, element), key));
  };
  t.findSentryWatch = [](int32_t sentry, const ObjectKey& key) {
    return static_cast<int32_t>(FindSentryWatch(sentry, key));
  };
  t.toggleElementLink = [](const LinkDragRecord& drag) {
    ToggleElementLink(drag.caseKey, drag.caseRef, drag.target.frame, drag.target.board);
  };
  t.toggleSentryWatch = [](const LinkDragRecord& drag) {
    // Without a right bar, -1 is passed on as the active sentry.
    const int active = g_rightBar ? g_rightBar->activeSentry : -1;
    ToggleSentryWatch(drag.caseKey, drag.caseRef, active, drag.target.board);
  };
  t.buildTimelineLinkCurves = [] {
    if (g_timelinePanel) g_timelinePanel->BuildLinkCurves();
  };
}

// ---- change applier ----

int32_t ProblemsLeft() { return static_cast<int32_t>(std::min<uint32_t>(g_problemTable.root.count, kProblemSlots)); }
// Like ProblemsLeft, the table's count capped at the slot count, so a count above kSentrySlots
// still yields a usable index range.
int32_t SentriesLeft() { return static_cast<int32_t>(std::min<uint32_t>(g_sentryTable.root.count, kSentrySlots)); }

// Returns the right bar's selection after a deletion, or -1 without a bar. Deleting at or before
// the selection resets it: selected 3, deleting 1 gives 0 (or -1 if no problem is left), with
// hovers cleared and the header saved. Deleting 5 leaves 3.
int32_t AfterProblemDeleted(int32_t problem) {
  if (!g_rightBar) return -1;
  CRightBar& bar = *g_rightBar;
  if (problem <= bar.selectedProblem) {
    bar.hoverProblem = bar.hoverElement = -1;
    bar.selectedProblem = ProblemsLeft() > 0 ? 0 : -1;
    g_workspaceHeader.selectedProblem = bar.selectedProblem;
    SaveWorkspaceHeader();
  }
  return bar.selectedProblem;
}

void AfterSentryDeleted(int32_t sentry) {
  if (!g_rightBar) return;
  CRightBar& bar = *g_rightBar;
  // Same rule as for problems: a sentry after the active one leaves the bar as it is; unlike
  // problems, nothing is written to the header.
  if (sentry > bar.activeSentry) return;
  bar.hoverSentry = bar.hoverWatch = -1;
  bar.activeSentry = SentriesLeft() > 0 ? 0 : -1;
}

void RenderLabel(int32_t problem) {
  if (ValidLabel(problem)) RenderProblemLabel(g_problemLabels[problem]);
}

void InstallApplyCalls() {
  ChangeApplierCalls& c = g_applyCalls;
  c.drawBoardStatusBar = [](int32_t frame, int32_t board) {
    // The manager keeps status bars for the boards of frame 0 only.
    if (g_boardManager && frame == 0) g_boardManager->DrawStatusBar(board);
  };
  c.layoutBoardManagerCasesTab = [] {
    if (g_boardManager && g_boardManager->tab == TAB_CASES) g_boardManager->Layout();
  };
  c.refreshProblemsForCase = RefreshProblemsForCase;
  c.refreshSelectedProblemForCase = RefreshSelectedProblemForCase;
  c.layoutRightBar = [] {
    if (!g_rightBar) return;
    // The count is refreshed before Layout so the layout uses the table after the change.
    g_rightBar->problemCount = ProblemsLeft();
    g_rightBar->Layout();
  };
  c.layoutRightBarList = [] {
    if (!g_rightBar) return;
    g_rightBar->sentryCount = SentriesLeft();
    g_rightBar->LayoutList();
  };
  c.countProblemStatuses = [](int32_t problem) { CountProblemStatuses(problem); };
  c.problemDeleted = AfterProblemDeleted;
  c.sentryDeleted = AfterSentryDeleted;
  c.openProblemLabel = [](int32_t problem, int32_t x, int32_t y, int32_t floating) {
    OpenProblemLabel(problem, x, y, floating);
  };
  c.removeProblemLabel = [](int32_t problem) { RemoveProblemLabel(problem); };
  c.showProblemLabel = [](int32_t problem) { ShowProblemLabel(problem); };
  c.hideProblemLabel = [](int32_t problem) { HideProblemLabel(problem); };
  c.problemLabelShown = [](int32_t problem) { return ValidLabel(problem) && g_problemLabels[problem].visible != 0; };
  // Measured again first, then clamped at its current place so the new size stays inside, then
  // drawn; the order matters because the clamp uses the new size.
  c.remeasureProblemLabel = [](int32_t problem) {
    if (!ValidLabel(problem)) return;
    ProblemLabel& label = g_problemLabels[problem];
    RemeasureProblemLabel(label);
    ClampProblemLabel(label, label.x, label.y);
    RenderProblemLabel(label);
  };
  c.renderProblemLabel = RenderLabel;
  c.buildTimelineLinkCurves = [] {
    if (g_timelinePanel) g_timelinePanel->BuildLinkCurves();
  };
}

// ---- right bar, card lines ----

// The listed labels run front to back.
int32_t VisibleLabels(int32_t* problems, int32_t capacity) {
  int32_t n = 0;
  // Stops at capacity; returns how many were written. Order 4, 2, 7 with label 2 hidden fills 4, 7
  // and returns 2.
  for (int i = 0; i < g_problemLabelOrder.count && n < capacity; ++i) {
    const int p = g_problemLabelOrder.problems[i];
    if (ValidLabel(p) && g_problemLabels[p].visible) problems[n++] = p;
  }
  return n;
}

bool LabelBox(int32_t problem, ProblemLabelBox* out) {
  if (!ValidLabel(problem) || !g_problemLabels[problem].visible) return false;
  const ProblemLabel& label = g_problemLabels[problem];
  out->x = label.x;
  out->width = label.width;
  // secondY is taken from the label's bottom edge.
  out->secondY = label.bottom;
  out->height = label.height;
  return true;
}

bool TimelineEntry(TimelineEntryBox* out) {
  const CTimelinePanel* t = g_timelinePanel;
  // The timeline must exist, be marked open and be in the panel stack.
  if (!t || !g_timelineOpen || FindOpenPanel(TIMELINE) < 0) return false;
  const int32_t entry = t->selectedEntry;
  // entryX and entryY are separate vectors, so the entry is checked against each.
  if (entry < 0 || entry >= static_cast<int32_t>(t->entryX.size()) ||
      entry >= static_cast<int32_t>(t->entryY.size()))
    return false;
  out->panelX = t->x0;
  out->panelY = t->y0;
  out->panelWidth = t->width;
  // Only the horizontal scroll shifts the list; the vertical offset is always 0 here.
  out->listOffsetX = t->scroll;
  out->listOffsetY = 0;
  out->entryX = t->entryX[entry];
  out->entryY = t->entryY[entry];
  return true;
}

void InstallRightBarTargets() {
  g_rightBarHooks.renderProblemLabel = [](int problem) { RenderLabel(problem); };
  g_rightBarHooks.showProblemLabel = [](int problem) { ShowProblemLabel(problem); };
  g_rightBarHooks.hideProblemLabel = [](int problem) { HideProblemLabel(problem); };
  // Hidden by its own Esc: the tool bar's toggle and the left bar's icon follow.
  g_rightBarHooks.hidden = [] {
    // The open flag and the left bar icon are turned off together, so they agree with the hidden
    // bar.
    g_rightBarOpen = 0;
    SetLeftBarIcon(RIGHT_BAR, 0);
  };
  g_cardLineSources.selectedProblem = RightBarSelectedProblem;
  g_cardLineSources.visibleLabels = VisibleLabels;
  g_cardLineSources.labelBox = LabelBox;
  g_cardLineSources.elementList = [](ElementListBox* out) {
    // The sentry tab shows the watch list where the element rows were.
    if (!g_rightBar || !g_rightBar->shown || !g_rightBarOpen || g_rightBar->tab != TAB_PROBLEMS) return false;
    out->x = g_rightBar->x;
    out->top = g_rightBar->elementPanelTop();
    return true;
  };
  g_cardLineSources.timelineEntry = TimelineEntry;
}

// ---- bars ----

void InstallBarTargets() {
  BarCalls& b = g_barCalls;
  // Unknown panel ids and panels without an object are ignored.
  b.setPanelOpenByte = [](int32_t panel, uint8_t open) {
    if (panel == BOARD_MANAGER && g_boardManager) g_boardManager->shown = open;
    else if (panel == RIGHT_BAR && g_rightBar) g_rightBar->shown = open;
    else if (panel == ASSISTANT && g_assistantWindow) g_assistantWindow->open = open;
    else if (panel == ASK && g_askPanel) g_askPanel->open = open;
    else if (panel == REPORT && g_reportPanel) g_reportPanel->open = open;
  };
  // A conversation counts only when one is selected (index 0 or more).
  b.assistantHasConversation = [] { return g_assistantWindow && g_assistantWindow->selected >= 0; };
  b.boardManagerPlace = [](int32_t* x, int32_t* y, int32_t* width) {
    if (!g_boardManager) return false;
    *x = g_boardManager->x;
    *y = g_boardManager->y;
    *width = g_boardManager->width;
    return true;
  };
  b.refreshNavigator = [] {
    // The navigator is refreshed through its click handler with all-zero arguments.
    if (g_navigator) g_navigator->OnClick(0, 0, 0);
  };
  b.problemStatusCounts = [](int problem, int32_t counts[4]) {
    // Out of range, counts is left untouched and 0 returned; otherwise the four status counts are
    // copied and the problem's case total returned.
    if (problem < 0 || problem >= kProblemSlots) return 0;
    std::copy_n(g_problemStatusCounts[problem], 4, counts);
    return g_problemCaseTotals[problem];
  };
  b.countProblemStatuses = CountProblemStatuses;
  b.selectedProblem = [] { return static_cast<int>(RightBarSelectedProblem()); };
  b.selectProblem = [](int problem) {
    if (!g_rightBar) return;
    // The bar keeps no selected element of its own to clear.
    g_rightBar->selectedProblem = problem;
    // Status bars are rebuilt for the newly selected problem.
    g_rightBar->BuildElementStatusBars();
  };
}

}  // namespace

// Runs every installer once, in this sequence, each filling its own table.
void InstallPanelTargets() {
  InstallLinkDropTargets();
  InstallApplyCalls();
  InstallExplorerTargets();
  InstallBarExplorerCalls();
  InstallRightBarTargets();
  InstallBarTargets();
}
