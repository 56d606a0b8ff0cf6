#include "storage/workspace_stores.h"

#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/timeline.h"

void ClearWorkspaceStores() {
  ClearCaseGrid();
  ClearFrameTables();
  ClearProblemTable();
  ClearSentryTable();
  ClearTimelineIndex();
}
