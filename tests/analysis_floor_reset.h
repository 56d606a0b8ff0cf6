// Between tests: the analysis floor and those below let go of through their
// owners' resets.
#pragma once

#include "analysis/assessment_window.h"
#include "analysis/explorer.h"
#include "board_floor_reset.h"

// The explorer and the assessment windows freed (the explorer closed), then
// the board floor reset.
inline void ResetAnalysisFloor() {
  FreeRelationExplorer();
  FreeAssessmentWindows();
  ResetBoardFloor();
}
