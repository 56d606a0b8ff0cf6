// Points the input routing and the board's hooks at the
// case operations of the board: the link drag and its drop, the problem
// picker, the zoom steps, the map-marker clicks, the cut case, the lines
// of the front card and of map cards and the reference collections of a
// card.
#include "shell/entry/case_operations_wiring.h"

#include "analysis/assessment_window.h"
#include "board/cards/card_link_lines.h"
#include "board/cards/card_reference_lines.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/case_view_tables.h"
#include "board/cards/marker_boxes.h"
#include "board/cards/shown_cards.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/case_lifecycle.h"
#include "board/cases/case_move.h"
#include "board/cases/link_drag.h"
#include "board/panels/problem_picker.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/threads.h"
#include "shell/entry/animation_mode.h"
#include "shell/input/input_calls.h"
#include "shell/view/backdrop.h"
#include "shell/view/board_draw.h"
#include "shell/view/main_view.h"
#include "storage/case_grid.h"

namespace {

// A wheel turn over the empty board: the step, and the peers take the same one.
void ZoomStepAndTell(int delta) {
  StartZoomStep(delta);
  if (auto event = NewChangeEvent(ZOOM_BOARD)) {
    event->where.kind = delta;
    QueueChangeEvent(std::move(event));
  }
}

void DropAtRelease() {
  if (g_mainView) {
    g_linkLabel.releaseX = g_mainView->lastMouse.x;
    g_linkLabel.releaseY = g_mainView->lastMouse.y;
  }
  DropLinkDrag(g_linkLabel);
}

// The values page's add or subtract button changed value `index`: open
// assessments holding the case recompute, and the peers are told.
void ValueChangedByButton(CCaseView& view, int32_t index) {
  RefreshAssessmentsForChangedNode(view.ref);
  CriticalSectionGuard guard(g_caseStoreLock);
  if (const CaseRecord* record = GetCaseRecord(view.ref))
    if (auto event = NewValueEvent(EDIT_VALUE, view.ref, *record, index)) QueueChangeEvent(std::move(event));
}

void CollectReferences(int slot) {
  if (slot < 0 || slot >= kCaseSlots || !g_caseViews[slot]) return;
  CollectReferencingProblems(*g_caseViews[slot]);
  CollectElementRefs(*g_caseViews[slot]);
}

}  // namespace

void InstallCaseOperations() {
  // Link drag and problem picker.
  g_inputCalls.problemPickerOpen = [] { return ProblemPickerOpen(); };
  g_inputCalls.closeProblemPicker = [] { CloseProblemPicker(); };
  g_inputCalls.problemPickerOnHover = [](int x, int y) { HitTestProblemPicker(x, y); };
  g_inputCalls.linkDragRunning = [] { return LinkDragRunning(); };
  g_inputCalls.cancelLinkDrag = [] { CancelLinkDrag(); };
  g_inputCalls.endLinkDragWithoutDrop = [] { CancelLinkDrag(); };
  g_inputCalls.dropLinkDrag = DropAtRelease;
  g_caseViewHooks.linkDragOnCards = [] { return LinkDragRunning() && !ProblemPickerOpen(); };
  g_linkDropTargets.refreshAssessments = [](const NodeRef& a, const NodeRef& b) {
    RefreshAssessmentsForChangedNode(a);
    RefreshAssessmentsForChangedNode(b);
  };

  // Zoom steps.
  g_inputCalls.startZoomStep = ZoomStepAndTell;
  g_zoomHooks.startZoomMode = [] { SetAnimationMode(ANIM_ZOOM); };
  g_zoomHooks.endZoomMode = [] { ClearAnimationMode(); };
  g_zoomHooks.panBoard = [](int32_t dx, int32_t dy) {
    if (g_mainView) g_mainView->PanBoard(dx, dy);
  };
  g_zoomHooks.shiftDepthLayer = [](int32_t shift) {
    g_backdropOffsetX -= shift;
    g_backdropOffsetY -= shift;
  };

  // Map markers and the cut case.
  g_inputCalls.markerClick = [](int x, int y) { MarkerClick(x, y); };
  g_caseViewHooks.rebuildMarkerBoxes = RebuildCardMarkerBoxes;
  g_caseViewHooks.valueChanged = ValueChangedByButton;
  g_inputCalls.clearCutCase = [] { g_cutCase = CaseMoveRecord{}; };

  // Lines and references.
  g_collectCardReferences = CollectReferences;
}
