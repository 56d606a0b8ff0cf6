/*
 * Turns a popup menu item into an action, using the context recorded when the menu was built: the
 * region, the right bar's tab and selection, and the node. A link item starts a link drag whose
 * source and anchor depend on the region, such as a card, an assessment row, a right-bar row, or a
 * board-manager, search or timeline hit. The list variant drags a right-bar element or sentry row
 * keyed by the right bar's state. Explore reopens the relation explorer, and the two script kinds
 * run the assessment script and open an assessment only on a verdict of 1.
 */
#include "shell/commands/menu_context.h"

#include <cstdlib>
#include <mutex>

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/cards/case_view.h"
#include "board/cards/case_view_tables.h"
#include "board/cases/link_drag.h"
#include "board/panels/panel_stack.h"
#include "board/state/board_hooks.h"
#include "board/state/input_state.h"
#include "platform/threads.h"
#include "shell/commands/command_targets.h"
#include "shell/view/backdrop.h"
#include "storage/case_grid.h"
#include "vm/assessment_run.h"
#include "vm/vm_state.h"

CMenuContext g_menuContext;

namespace {

// Reads under g_caseStoreLock. It returns false for a missing record or a non-case node, and
// leaves *key untouched in that case.
bool CaseKeyOf(const NodeRef& node, ObjectKey* key) {
  std::lock_guard<CriticalSection> lock(g_caseStoreLock);
  const CaseRecord* record = GetCaseRecord(node);
  if (!record || node.kind != kNodeCase) return false;
  *key = record->ownKey;
  return true;
}

// Case assessment row: centre of the row's box in window coordinates.
bool AssessmentRowAnchor(const CAssessmentWindow* w, NodeRef* node, int32_t* x, int32_t* y) {
  if (!w || !w->open) return false;
  const int e = w->hoveredEntry;
  // An index outside the report's hit entries yields false, so no drag starts.
  if (e < 0 || e >= static_cast<int>(w->report.hitEntries.size())) return false;
  const ReportHitEntry& hit = w->report.hitEntries[static_cast<size_t>(e)];
  *node = hit.node;
  *x = hit.x + hit.w / 2 + w->x - w->scrollX;
  *y = hit.y + hit.h / 2 + w->y - w->scrollY + 60;
  return true;
}

void StartCaseDrag(int32_t kind, const NodeRef& node, int32_t row, int32_t ax, int32_t ay,
                   bool anchorSet) {
  LinkDragStart start;
  start.sourceKind = kind;
  start.sourceRef = node;
  // The kind is forced to kNodeCase before the key lookup, which rejects every other kind.
  start.sourceRef.kind = kNodeCase;
  start.sourceRow = row;
  start.listKey[0] = -1;
  if (!CaseKeyOf(start.sourceRef, &start.sourceKey)) return;
  if (anchorSet) {
    start.anchorX = ax;
    start.anchorY = ay;
  } else {
    start.anchorX = -1;  // the card's own anchor, set when the menu was built
    start.anchorY = -1;
  }
  StartLinkDrag(start);
}

void RunLink(const CMenuContext& c) {
  const int32_t region = c.region;
  if (IsCardRegion(region)) {
    StartCaseDrag(kDragFromCard, c.node, -1, 0, 0, false);
    return;
  }
  NodeRef node{};
  int32_t x = 0, y = 0;
  if (region == CASE_ASSESSMENT || region == PROBLEM_ASSESSMENT) {
    const CAssessmentWindow* w = region == CASE_ASSESSMENT ? g_caseAssessment : g_problemAssessment;
    if (AssessmentRowAnchor(w, &node, &x, &y)) StartCaseDrag(kDragFromAssessment, node, -1, x, y, true);
    return;
  }
  if (region == RIGHT_BAR) {
    // Only tab 1 with a watched case selected can link, and the anchor comes from right-bar list 3
    // at that row.
    if (c.rightBarTab != 1 || c.watchedCase < 0) return;
    if (!RightBarListAnchor(3, c.watchedCase, &x, &y)) return;
    StartCaseDrag(kDragFromWatchedRow, c.node, c.watchedCase, x, y, true);
    return;
  }
  ListHit hit;
  if (region == BOARD_MANAGER) {
    const int32_t tab = ShownBoardManagerTab();
    // Only board-manager tabs 1 and 2 offer a case under the cursor.
    if ((tab == 1 || tab == 2) && BoardManagerCaseAt(&hit))
      StartCaseDrag(kDragFromBoardManager, hit.node, hit.row, hit.anchorX, hit.anchorY, true);
    return;
  }
  if (region == SEARCH) {
    if (SearchHitAt(&hit))
      StartCaseDrag(kDragFromSearch, hit.node, hit.row, hit.anchorX, hit.anchorY, true);
    return;
  }
  if (region == TIMELINE) {
    if (TimelineEntryAt(&hit))
      StartCaseDrag(kDragFromTimeline, hit.node, hit.row, hit.anchorX, hit.anchorY, true);
  }
}

void RunLinkFromList(const CMenuContext& c) {
  if (c.region != RIGHT_BAR) return;
  LinkDragStart start;
  start.fromList = true;
  int32_t x = 0, y = 0;
  // Tab 0 drags the selected element, anchored in list 1, and tab 1 drags the selected sentry,
  // anchored in list 2. Any other state, or a row without an anchor, starts nothing.
  if (c.rightBarTab == 0 && c.element >= 0) {
    if (!RightBarListAnchor(1, c.element, &x, &y)) return;
    start.sourceKind = kDragFromElement;
    start.listKey[0] = 0;
    start.listKey[1] = c.shownProblem;
    start.listKey[2] = c.element;
    start.listKey[3] = c.nextSelection;
  } else if (c.rightBarTab == 1 && c.sentry >= 0) {
    if (!RightBarListAnchor(2, c.sentry, &x, &y)) return;
    start.sourceKind = kDragFromSentry;
    start.listKey[0] = 0;
    start.listKey[1] = c.shownSentry;
    start.listKey[2] = c.sentry;
    start.listKey[3] = -1;
  } else {
    return;
  }
  start.anchorX = x;
  start.anchorY = y;
  StartLinkDrag(start);
}

void RunExplore(InputState& input, const CMenuContext& c) {
  RefreshBoardBackdrop();
  bool slideRunning = false;
  if (ExplorerIsOpen()) {
    // Whether the old explorer was sliding is read before it closes, so the new one can slide in
    // again at the end.
    slideRunning = ExplorerSlideRunning();
    input.leftDown = 0;
    CloseExplorerIfOpen(input);
  }
  bool opened = true;
  // Regions at or above kRegionLabelBase carry a problem index; kRegionLabelBase + 3 opens problem
  // 3.
  if (c.region >= kRegionLabelBase) {
    OpenExplorerForProblem(c.region - kRegionLabelBase);
  } else if (c.region == RIGHT_BAR && c.rightBarTab == 0) {
    // On the right bar's tab 0, a selected problem wins over a selected element. With neither,
    // nothing opens and no slide-in follows.
    if (c.problem >= 0)
      OpenExplorerForProblem(c.problem);
    else if (c.element >= 0)
      OpenExplorerForElement(c.shownProblem, c.element);
    else
      opened = false;
  } else {
    OpenExplorerForCase(c.node);
  }
  if (opened && slideRunning) SetExplorerSlideIn(691, 181);
}

bool ScriptSaysYes(const NodeRef& node) {
  RunAssessmentScript(node);
  // True only when the script left a current core whose verdict is 1; a missing core counts as no.
  return g_vm.currentCore && g_vm.currentCore->verdict == 1;
}

}  // namespace

void CMenuContext::RunItem(InputState& input, int32_t kind) {
  switch (kind) {
    case MENU_ITEM_LINK:
      RunLink(*this);
      break;
    case MENU_ITEM_LINK_FROM_LIST:
      RunLinkFromList(*this);
      break;
    case MENU_ITEM_EXPLORE:
      RunExplore(input, *this);
      break;
    case MENU_ITEM_ASSESS_CASE_SCRIPT:
      if (ScriptSaysYes(node)) OpenCaseAssessmentFromCommand(input, node);
      break;
    case MENU_ITEM_ASSESS_PROBLEM_SCRIPT: {
      // The problem comes from the right bar's selection or from a label region. Any other region
      // gives -1, and the script never runs.
      const int32_t p = region == RIGHT_BAR ? problem
                        : region >= kRegionLabelBase ? region - kRegionLabelBase
                                                     : -1;
      if (p >= 0 && ScriptSaysYes(node)) OpenProblemAssessmentFromCommand(input, 1, p);
      break;
    }
    default:
      break;
  }
}
