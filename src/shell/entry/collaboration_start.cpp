/*
 * Resets the collaboration tables at start-up and carries news from the peer threads to the
 * window: a lost host clears the top bar's collaboration state and shows a notice.
 */
#include "shell/entry/collaboration_start.h"

#include "collab/collab_calls.h"
#include "collab/discovered_workspaces.h"
#include "collab/peer_table.h"
#include "platform/gbk.h"
#include "shell/bars/top_bar.h"
#include "shell/commands/workspace_file_dialog.h"
#include "shell/entry/program_entry.h"
#include "shell/start/start_window.h"
#include "shell/view/user_notice.h"

namespace {

constexpr const char* kHostLostText =
    "与主机的协作连接已断开（主机已关闭或重新启动），本次协作已结束。之后的修改只保存在本机，不会再"
    "同步给任何协作者。";

}  // namespace

void PrepareCollaboration() {
  ClearPeerTable();
  ClearDiscoveredWorkspaces();
  g_joinWorkspaceFolder = g_defaultWorkspaceFolder;
}

void TellHostLost() {
  if (g_topBar) g_topBar->collabState = 0;
  ShowNotice(kHostLostText);
}

void SetJoinedWindowCaption(std::string_view caption) {
  // The caption is copied through GbkCopyToField into the fixed caption buffer, bounded by the
  // buffer's size.
  GbkCopyToField(g_windowCaption, sizeof g_windowCaption, caption);
}
