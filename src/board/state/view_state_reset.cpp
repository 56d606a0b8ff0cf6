/*
 * Puts the view-state globals back to their program-load values, written as literals; status dots
 * stay untouched.
 */
#include "board/state/view_state_reset.h"

#include "board/state/view_state.h"

void ResetViewState() {
  g_baseFrameRate = 0;
  g_frameRate = 0;
  g_autosavePeriod = 10;
  g_noThrottleSeconds = -1;
  g_updateAvailable = 0;
  g_boardView = BoardView{};
  g_boardZoom = 1.0f;
  g_window = WindowPlacement{};
  g_boardCanvas = nullptr;
  g_pulseOwner = -1;
  g_caseJump = CaseJump{};
  g_cardSelected = -1;
  g_actionBarVisible = -1;
}
