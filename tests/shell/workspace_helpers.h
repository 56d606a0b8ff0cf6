// A step the main-window tests share: reading the saved header back from
// its file.
#pragma once

#include <gtest/gtest.h>

#include "storage/workspace_header.h"
#include "storage/workspace_stores.h"


// The header as its file holds it (the workspace is released and opened
// again, so what the program saved is what is read).
inline void ReopenWorkspaceHeader() {
  CloseWorkspaceHeader();
  g_workspaceHeader = {};
  ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
}
