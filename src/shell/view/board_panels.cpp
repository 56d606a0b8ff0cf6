/*
 * Makes, lays out, draws and frees the board panels, each held in a global pointer that is null
 * whenever that panel is not made. The navigator, right bar, board manager and search panel are
 * always deleted together, so a second creation replaces the whole previous set. The timeline is
 * made on its own after the main view's other panels, but freed with the rest. The layout and draw
 * functions check each pointer first, so calling them before creation or after freeing does
 * nothing.
 */
#include "shell/view/board_panels.h"

#include "board/cards/case_preview.h"
#include "board/cards/case_view_tables.h"
#include "board/panels/board_manager.h"
#include "board/panels/navigator.h"
#include "board/panels/panel_stack.h"
#include "board/panels/right_bar.h"
#include "board/panels/search_panel.h"
#include "board/panels/timeline_panel.h"
#include "board/state/board_load_progress.h"
#include "board/state/input_state.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"
#include "shell/entry/frame_draw.h"
#include "shell/view/main_view.h"
#include "shell/view/problem_labels.h"
#include "storage/sentry_store.h"
#include "storage/workspace_header.h"

namespace {

// The panels that lay themselves out against each other, gone together.
void DeleteLinkedBoardPanels() {
  // Each pointer goes back to null right after its delete, so the null checks in layout and draw
  // treat the panel as gone and a later delete of it is harmless.
  delete g_navigator;
  g_navigator = nullptr;
  delete g_rightBar;
  g_rightBar = nullptr;
  delete g_boardManager;
  g_boardManager = nullptr;
  delete g_searchPanel;
  g_searchPanel = nullptr;
}

}  // namespace

// Deleting first means a second call frees the previous four panels instead of leaking them.
void CreateBoardPanels(InputState& input) {
  // A view built beside another replaces the panels of the one before.
  DeleteLinkedBoardPanels();
  // The left bar's set-up puts the panels the workspace was closed with on
  // the stack, in its own order.
  g_searchPanel = new CSearchPanel();
  g_boardManager = new CBoardManager();
  g_rightBar = new CRightBar();
  OpenAllProblemLabels();
  g_navigator = new CNavigator();
  HideCasePreview(input);
}

void LayoutBoardPanels(bool skinChanged) {
  // The board manager is laid out on every call, but its status bars are drawn again only when the
  // skin changed.
  if (g_boardManager) {
    g_boardManager->Layout();
    if (skinChanged) g_boardManager->DrawAllStatusBars();
  }
  if (g_navigator) {
    g_navigator->Layout();
    g_navigator->LoadImages();
  }
  if (g_rightBar) {
    g_rightBar->Layout();
    if (skinChanged) {
      g_rightBar->CountAllProblemStatuses();
      g_rightBar->BuildElementStatusBars();
      g_rightBar->DrawAllSentryBars();
    }
    g_rightBar->LoadImages();
    g_rightBar->BuildElementCaption();
  }
  // The search panel has no layout step here: it is only moved to the position it already holds.
  if (g_searchPanel) g_searchPanel->MoveTo(g_searchPanel->x, g_searchPanel->y);
  if (g_timelinePanel) {
    // Only the rectangle follows the window: the entries and the scroll
    // stay, so the selected entry keeps its place.
    g_timelinePanel->Resize();
    g_timelinePanel->LoadImages();
  }
}

void FreeBoardPanels(InputState& input) {
  HideCasePreview(input);
  DeleteLinkedBoardPanels();
  delete g_timelinePanel;
  g_timelinePanel = nullptr;
}

bool DrawBoardPanel(const InputState& input, int32_t id) {
  switch (id) {
    case BOARD_MANAGER:
      // The board manager is drawn only while frame 0 is current, yet the id still counts as
      // handled, so no other owner draws it.
      if (g_boardManager && g_currentFrame == 0) g_boardManager->Draw(g_frameImage);
      return true;
    case RIGHT_BAR:
      if (g_rightBar) g_rightBar->Draw(g_frameImage);
      return true;
    case SEARCH:
      if (g_searchPanel) g_searchPanel->Draw(input, g_frameImage);
      return true;
    default:
      // Any other id returns false, so the caller can offer it to the other panel owners.
      return false;
  }
}

// Unlike LayoutBoardPanels, nothing is reloaded or redrawn here: only the three rectangles follow
// the new size.
void LayoutPanelsAfterGrip() {
  if (g_boardManager) g_boardManager->Layout();
  if (g_navigator) g_navigator->Layout();
  if (g_rightBar) g_rightBar->Layout();
}

void CreateTimelinePanel() {
  // Deleting the old timeline first means a repeated call replaces it rather than leaking it.
  delete g_timelinePanel;
  g_timelinePanel = new CTimelinePanel();
  g_timelinePanel->Layout();
}

void SelectFrontCaseOnTimeline() {
  if (!g_timelinePanel) return;
  // Entry 0 of g_caseViewOrder is the front card; with a count of 0 there is no card, so the
  // timeline is only refreshed.
  if (g_caseViewCount > 0) g_timelinePanel->SelectCase(0, g_currentFrame, ShownBoard(), g_caseViewOrder[0]);
  else g_timelinePanel->Refresh();
}

void DrawTimelinePanel() {
  if (g_timelinePanel) g_timelinePanel->Draw(g_frameImage);
}

void ApplyFirstSentry() {
  // Highlights are applied only when the window computes as kSentryOk; any other result leaves the
  // board untouched.
  if (ComputeSentryWindow(0) == kSentryOk) ApplySentryHighlights(0);
}

void RightBarOnEscClose() {
  if (g_rightBar) g_rightBar->ClearHover();
  // The header is changed and saved even when the right bar is not made, so the next start opens
  // without it.
  EditWorkspaceHeader([](WorkspaceHeader& h) { h.rightBarShown = 0; });
  SaveWorkspaceHeader();
}
