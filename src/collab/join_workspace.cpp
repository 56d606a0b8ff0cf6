#include "collab/join_workspace.h"

#include "collab/discovered_workspaces.h"
#include "collab/join_status.h"

void StartJoinWorkspace(int index) {
  if (index < 0 || index >= DiscoveredWorkspaceCount()) return;
  g_joinStatus.Report("加入协作暂不可用");
  g_joinStatus.phase = JoinPhase::kIdle;
}
