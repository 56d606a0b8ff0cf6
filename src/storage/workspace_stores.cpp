/*
 * Empties every table of the open workspace, and lets go of the workspace as a whole. The header
 * is closed before the tables are emptied, and only then are the header image and the
 * new-workspace mark reset.
 */
#include "storage/workspace_stores.h"

#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/timeline.h"
#include "storage/unmade_objects.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"

void ClearWorkspaceStores() {
  ClearCaseGrid();
  ClearFrameTables();
  ClearProblemTable();
  ClearSentryTable();
  ClearTimelineIndex();
  ForgetUnmadeObjects();
}

void ForgetOpenWorkspace() {
  CloseWorkspaceHeader();
  ClearWorkspaceStores();
  EditWorkspaceHeader([](WorkspaceHeader& h) { h = WorkspaceHeader{}; });
  g_newWorkspace = 0;
}
