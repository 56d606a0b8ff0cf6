#include "shell/collaboration_wiring.h"

#include "collab/change_event_queue.h"
#include "collab/collab_calls.h"
#include "collab/discovered_workspaces.h"
#include "collab/lan_discovery.h"
#include "collab/peer_mesh.h"
#include "collab/peer_table.h"
#include "platform/gbk.h"
#include "shell/load_workspace_thread.h"
#include "shell/program_entry.h"
#include "shell/start_window.h"
#include "shell/workspace_file_dialog.h"

void InstallCollaboration() {
  g_entryCalls.prepareCollaboration = [] {
    ClearPeerTable();
    ClearDiscoveredWorkspaces();
    g_joinWorkspaceFolder = g_defaultWorkspaceFolder;
    SetChangeEventSender(SendChangeToPeers);
  };
  g_entryCalls.startLanDiscovery = StartLanDiscovery;
  g_entryCalls.startScanListDiscovery = StartScanListDiscovery;
  g_entryCalls.sayByeToPeers = BroadcastBye;
  g_collabCalls.startWorkspaceLoad = StartLoadWorkspace;
  // The join runs on its own thread: only the text is set here, the window
  // shows it when the main window opens.
  g_collabCalls.setWindowCaption = [](std::string_view caption) {
    GbkCopyToField(g_windowCaption, sizeof g_windowCaption, caption);
  };
}
