/*
 * Ignores an out-of-range entry; otherwise reports that joining is unavailable and returns the
 * page to idle.
 */
#include "shell/join_workspace.h"

#include "shell/discovered_workspaces.h"
#include "shell/load_workspace_thread.h"

void StartJoinWorkspace(int index) {
  if (index < 0 || index >= DiscoveredWorkspaceCount()) return;
  g_startLoad.SetStatusText("加入协作暂不可用");
  g_startLoad.loadState = kStartIdle;
}
