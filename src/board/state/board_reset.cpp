/*
 * Puts the board floor back to its no-board-shown state by calling each piece's own reset in turn.
 * The shown board's cards are freed first. The view, status, progress, panel, merge and loop state
 * follow.
 */
#include "board/state/board_reset.h"

#include "board/cards/case_view_tables.h"
#include "board/cards/map_markers.h"
#include "board/cards/shown_cards.h"
#include "board/cards/zoom_steps.h"
#include "board/cases/autosave_sync.h"
#include "board/cases/case_move.h"
#include "board/cases/received_content.h"
#include "board/cases/waiting_merges_file.h"
#include "board/panels/problem_picker.h"
#include "board/panels/right_bar.h"
#include "board/state/app_state.h"
#include "board/state/board_load_progress.h"
#include "board/state/board_views.h"
#include "board/state/shown_board.h"
#include "board/state/view_state.h"

void ForgetShownBoard() {
  // Mode 1 only frees the cards: no position, body or draw order of the board being dropped is
  // written.
  UnloadBoardViews(1, 0, 0);
  ResetShownBoard();
  ResetViewState();
  ClearCaseViewRects();
  ShowEveryStatus();
  // Progress 100 opens the gate, so BoardLoadComplete holds and nothing waits for a load.
  SetBoardLoadProgress(100);
  ResetProblemPicker();  // ends the link drag too
  ResetZoomAnimation();
  ForgetMarkerPick();
  ForgetStaleSentryMarks();
  ClearCutCase();
  ResetAutosaveTicks();
  ResetAppState();
  ForgetReceivedMerge();
  ForgetWaitingMergesFile();
}
