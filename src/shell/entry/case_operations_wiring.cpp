// Points the board's hooks at the case operations of the board: the value
// buttons of a card, the zoom steps' animation and panning, and the
// reference collections of a card.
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
#include "board/cases/link_drag.h"
#include "board/panels/board_manager.h"
#include "board/panels/problem_picker.h"
#include "board/state/shown_board.h"
#include "collab/change_event_builders.h"
#include "collab/change_event_queue.h"
#include "platform/threads.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/frame_draw.h"
#include "shell/view/backdrop.h"
#include "shell/view/board_draw.h"
#include "shell/view/main_view.h"
#include "storage/case_grid.h"

namespace {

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
  g_linkDropTargets.refreshAssessments = [](const NodeRef& a, const NodeRef& b) {
    RefreshAssessmentsForChangedNode(a);
    RefreshAssessmentsForChangedNode(b);
  };

  // Zoom steps.
  g_zoomHooks.startZoomMode = [] { SetAnimationMode(ANIM_ZOOM); };
  g_zoomHooks.endZoomMode = [] { ClearAnimationMode(); };
  g_zoomHooks.panBoard = [](int32_t dx, int32_t dy) {
    if (g_mainView) g_mainView->PanBoard(dx, dy);
  };
  g_zoomHooks.shiftDepthLayer = [](int32_t shift) {
    g_backdropOffsetX -= shift;
    g_backdropOffsetY -= shift;
  };

  // Value buttons.
  g_caseViewHooks.valueChanged = ValueChangedByButton;

  // Lines and references.
  g_collectCardReferences = CollectReferences;
}
