#include "shell/entry/panel_targets_wiring.h"

#include <algorithm>

#include "analysis/assessment_window.h"
#include "board/cards/card_reference_lines.h"
#include "board/cases/link_drag.h"
#include "board/panels/board_manager.h"
#include "board/panels/board_manager_status_bar.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/right_bar_links.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "collab/apply_calls.h"
#include "shell/bars/left_bar.h"
#include "shell/commands/panel_targets_internal.h"
#include "shell/view/main_view.h"
#include "shell/view/problem_labels.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/workspace_header.h"

namespace {

bool ValidLabel(int problem) { return problem >= 0 && problem < kProblemLabelCapacity; }

// ---- link drop targets ----

// An assessment window's hovered node row, when it is a case.
bool AssessmentCase(int32_t region, NodeRef* out) {
  const CAssessmentWindow* w = region == CASE_ASSESSMENT ? g_caseAssessment : g_problemAssessment;
  if (!w || !w->open) return false;
  const int32_t entry = w->hoveredEntry;
  if (entry < 0 || entry >= static_cast<int32_t>(w->report.hitEntries.size())) return false;
  const NodeRef& node = w->report.hitEntries[entry].node;
  if (node.kind != kNodeCase) return false;
  *out = node;
  return true;
}

void InstallLinkDropTargets() { g_linkDropTargets.assessmentCase = AssessmentCase; }

// ---- change applier ----

void RenderLabel(int32_t problem) {
  if (ValidLabel(problem)) RenderProblemLabel(g_problemLabels[problem]);
}

void InstallApplyCalls() {
  ChangeApplierCalls& c = g_applyCalls;
  c.openProblemLabel = [](int32_t problem, int32_t x, int32_t y, int32_t floating) {
    OpenProblemLabel(problem, x, y, floating);
  };
  c.removeProblemLabel = [](int32_t problem) { RemoveProblemLabel(problem); };
  c.showProblemLabel = [](int32_t problem) { ShowProblemLabel(problem); };
  c.hideProblemLabel = [](int32_t problem) { HideProblemLabel(problem); };
  c.problemLabelShown = [](int32_t problem) { return ValidLabel(problem) && g_problemLabels[problem].visible != 0; };
  c.remeasureProblemLabel = [](int32_t problem) {
    if (!ValidLabel(problem)) return;
    ProblemLabel& label = g_problemLabels[problem];
    RemeasureProblemLabel(label);
    ClampProblemLabel(label, label.x, label.y);
    RenderProblemLabel(label);
  };
  c.renderProblemLabel = RenderLabel;
}

// ---- right bar, card lines ----

// The listed labels run front to back.
int32_t VisibleLabels(int32_t* problems, int32_t capacity) {
  int32_t n = 0;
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
  out->secondY = label.bottom;
  out->height = label.height;
  return true;
}

void InstallRightBarTargets() {
  g_rightBarHooks.renderProblemLabel = [](int problem) { RenderLabel(problem); };
  g_rightBarHooks.showProblemLabel = [](int problem) { ShowProblemLabel(problem); };
  g_rightBarHooks.hideProblemLabel = [](int problem) { HideProblemLabel(problem); };
  // Hidden by its own Esc: the tool bar's toggle and the left bar's icon follow.
  g_rightBarHooks.hidden = [] {
    g_rightBarOpen = 0;
    SetLeftBarIcon(RIGHT_BAR, 0);
  };
  g_cardLineSources.visibleLabels = VisibleLabels;
  g_cardLineSources.labelBox = LabelBox;
}

}  // namespace

void InstallPanelTargets() {
  InstallLinkDropTargets();
  InstallApplyCalls();
  InstallExplorerTargets();
  InstallRightBarTargets();
}
