// Steps the main-window tests share: emptying the store's tables and
// reading the saved header back from its file.
#pragma once

#include <gtest/gtest.h>

#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"

inline void ResetWorkspaceStores() {
  ClearCaseGrid();
  ClearFrameTables();
  ClearProblemTable();
  ClearSentryTable();
  ClearTimelineIndex();
}

// The header as its file holds it (the workspace is released and opened
// again, so what the program saved is what is read).
inline void ReopenWorkspaceHeader() {
  CloseWorkspaceHeader();
  g_workspaceHeader = {};
  ASSERT_EQ(OpenWorkspaceHeader(), 0);
}
