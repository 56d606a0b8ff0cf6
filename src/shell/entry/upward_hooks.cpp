#include "shell/entry/upward_hooks.h"

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board/body/body_layout.h"
#include "board/cards/card_reference_lines.h"
#include "board/cards/case_preview.h"
#include "board/cards/case_view_hooks.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/card_saves.h"
#include "board/cases/link_drag.h"
#include "board/cases/waiting_merges_file.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/state/board_hooks.h"
#include "board/state/caret_blink.h"
#include "board/state/input_state.h"
#include "board/state/view_state.h"
#include "collab/apply_calls.h"
#include "collab/change_event_queue.h"
#include "collab/collab_calls.h"
#include "collab/peer_mesh.h"
#include "shell/bars/case_action_bar.h"
#include "shell/bars/left_bar.h"
#include "shell/bars/ticker.h"
#include "shell/bars/tool_bar.h"
#include "shell/bars/top_bar.h"
#include "shell/boxes/new_box.h"
#include "shell/boxes/rename_box.h"
#include "shell/commands/auto_menu.h"
#include "shell/commands/command_set.h"
#include "shell/commands/command_targets.h"
#include "shell/entry/animation_mode.h"
#include "shell/entry/collaboration_start.h"
#include "shell/entry/load_workspace_thread.h"
#include "shell/view/backdrop.h"
#include "shell/view/main_view.h"
#include "shell/view/problem_labels.h"
#include "shell/view/skin.h"
#include "shell/view/user_notice.h"
#include "storage/store_writer.h"
#include "storage/workspace_load.h"

namespace {

void PanBoard(int32_t dx, int32_t dy) {
  if (g_mainView) g_mainView->PanBoard(dx, dy);
}

// The board: the case action bar, the explorer over the board, the
// notices.
void SetBoardHooks() {
  g_storeWriterHooks.writeLost = TellLostStoreWrite;
  g_workspaceLoadHooks.opened = RestoreWaitingMerges;
  g_boardHooks.showCaseActionBar = FillCaseActionBar;
  g_boardHooks.closeExplorer = [](InputState& input) {
    if (!ExplorerIsOpen() || !g_relationExplorer) return;
    RefreshExplorerBackdrop();
    g_relationExplorer->CloseOverlay(input);
  };
  g_boardHooks.showNotice = [](const char* text) { ShowNotice(text ? text : ""); };
  // Changes that arrive with no input at hand (a peer's, a board load) move
  // the shown view's focus; the view being built takes its own (its
  // constructor).
  g_boardHooks.focusRegion = [](int32_t region) {
    if (g_mainView) SetFocusRegion(g_mainView->input, region);
  };
  g_boardHooks.restoreFocusAfterLoad = [] {
    if (g_mainView) RefocusFront(g_mainView->input);
  };
  g_boardHooks.restoreFocus = [] {
    if (g_mainView) RestoreFocus(g_mainView->input);
  };

  // The regions under the pointer that the shell draws above the board.
  g_regionSources.problemLabelAt = ProblemLabelAt;
  g_regionSources.raiseProblemLabelAt = RaiseProblemLabelAt;
  g_regionSources.toolBarContains = ToolBarContains;
  g_regionSources.actionBarContains = CaseActionBarContains;
}

// The board's cards: their tool buttons reach the command set as the
// keyboard's shortcuts do; a changed value, the link drop and the Ctrl
// preview reach the assessment windows and the explorer; the body's caret
// hides behind a box.
void SetCardHooks() {
  g_caseViewHooks.defaultCommand = BuildAutoMenu;
  // A card's tool button is pressed on the main view: its input state is the
  // one the command works on.
  g_caseViewHooks.executeCommand = [](int32_t command) {
    if (g_mainView) ExecuteMenuCommand(g_mainView->input, command);
  };
  g_caseViewHooks.valueChanged = [](CCaseView& view, int32_t) { RefreshAssessmentsForChangedNode(view.ref); };
  g_caseViewHooks.caseChanged = RefreshAssessmentsForChangedNode;
  g_linkDropTargets.assessmentCase = AssessmentHoveredCase;
  g_linkDropTargets.refreshAssessments = [](const NodeRef& a, const NodeRef& b) {
    RefreshAssessmentsForChangedNode(a);
    RefreshAssessmentsForChangedNode(b);
  };
  g_casePreviewHooks.explorerHoveredCase = ExplorerHoveredNode;
  g_cardLineSources.visibleLabels = VisibleProblemLabels;
  g_cardLineSources.labelBox = GetProblemLabelBox;
  g_bodyHooks.caretShown = [] {
    return g_caretBlink.Shown() && g_newBoxType.load() == -1 && g_renameBoxOpen.load() == 0;
  };

  // Zooming paces the frames and moves the board and its backdrop.
  g_zoomHooks.startZoomMode = [] { SetAnimationMode(ANIM_ZOOM); };
  g_zoomHooks.endZoomMode = [] { ClearAnimationMode(); };
  g_zoomHooks.panBoard = PanBoard;
  g_zoomHooks.shiftDepthLayer = [](int32_t shift) {
    g_backdropOffsetX -= shift;
    g_backdropOffsetY -= shift;
  };
}

// The board's panels: their buttons run commands, the right bar's problems
// have floating labels and assessments.
void SetPanelHooks() {
  g_boardManagerHooks.previewCommand = PreviewBoardFromManager;
  g_boardManagerHooks.assistantButton = HandBoardToAssistant;
  g_navigatorHooks.panBoard = PanBoard;

  g_rightBarHooks.renderProblemLabel = RenderProblemLabelOf;
  g_rightBarHooks.showProblemLabel = [](int problem) { ShowProblemLabel(problem); };
  g_rightBarHooks.hideProblemLabel = [](int problem) { HideProblemLabel(problem); };
  g_rightBarHooks.refreshProblemAssessment = RefreshProblemAssessmentOf;
  g_rightBarHooks.rebuildAssessmentTimelines = RefreshAssessmentTimelines;
  g_rightBarHooks.assessProblem = AssessProblemFromRightBar;
  g_rightBarHooks.assistantButton = HandProblemToAssistant;
  // Hidden by its own Esc: the tool bar's toggle and the left bar's icon
  // follow.
  g_rightBarHooks.hidden = [] { SetLeftBarIcon(RIGHT_BAR, 0); };
}

// The assessment windows and the relation explorer draw with the shell's
// images and pace its frames.
void SetAnalysisHooks() {
  g_assessmentHooks.tabUnderline = [](bool selected) -> PCIMAGE {
    return g_topBar ? (selected ? g_topBar->tabLineCurrent : g_topBar->tabLineHover) : nullptr;
  };
  g_assessmentHooks.resizeGrip = []() -> PCIMAGE {
    return g_mainView ? g_mainView->gripImages[CurrentSkinColumn()] : nullptr;
  };

  g_explorerHooks.redrawToolbarBackground = RedrawToolbarBackground;
  g_explorerHooks.refreshExplorerBackdrop = RefreshExplorerBackdrop;
  g_explorerHooks.setAnimationMode = [](int32_t mode) {
    if (mode < 0) ClearAnimationMode();
    else SetAnimationMode(mode);
  };
  g_explorerHooks.resetIdle = [] { g_idleTicks = 0; };
  g_explorerHooks.problemLabelColourClass = ProblemLabelColourClass;
}

// The collaboration: the queued change events go out through the peer mesh,
// a finished join opens its copy, the peers' problem changes reach the
// floating labels, a lost host is told.
void SetCollaborationHooks() {
  SetChangeEventSender(SendChangeToPeers);
  g_collabCalls.startWorkspaceLoad = StartLoadWorkspace;
  g_collabCalls.setWindowCaption = SetJoinedWindowCaption;
  g_collabCalls.hostLost = TellHostLost;

  ChangeApplierCalls& labels = g_applyCalls;
  labels.openProblemLabel = [](int32_t problem, int32_t x, int32_t y, int32_t floating) {
    OpenProblemLabel(problem, x, y, floating);
  };
  labels.removeProblemLabel = [](int32_t problem) { RemoveProblemLabel(problem); };
  labels.showProblemLabel = [](int32_t problem) { ShowProblemLabel(problem); };
  labels.hideProblemLabel = [](int32_t problem) { HideProblemLabel(problem); };
  labels.problemLabelShown = ProblemLabelShown;
  labels.remeasureProblemLabel = RefitProblemLabel;
  labels.renderProblemLabel = RenderProblemLabelOf;
}

}  // namespace

void SetUpwardHooks() {
  SetBoardHooks();
  SetCardHooks();
  SetPanelHooks();
  SetAnalysisHooks();
  SetCollaborationHooks();
}
