// Between tests: the collaboration floor (server, peers, joins watched,
// discovery, value syncs received) and every floor below let go of through
// their owners' resets.
#pragma once

#include "assistant_floor_reset.h"
#include "collab/collab_server.h"
#include "collab/discovered_workspaces.h"
#include "collab/held_card_changes.h"
#include "collab/joined_host.h"
#include "collab/lan_discovery.h"
#include "collab/left_peers.h"
#include "collab/peer_table.h"
#include "collab/peer_value_sync.h"
#include "collab/value_sync_tables.h"

// The server stopped first (its connection threads change the peer table
// and the incoming queue), no host watched, the peer table empty with its
// sockets closed, no sync walked or received, nothing discovered or
// announced, no merge waiting for a peer that left; then the assistant
// floor and the analysis floor with those below it. The collaboration
// settings stay as the environment a test named (ReloadCollabSettings).
inline void ResetCollabFloor() {
  ResetCollabServer();
  WatchJoinedHost(0);
  ForgetPeerTable();
  ForgetSyncWalk();
  ForgetSyncTables();
  ClearDiscoveredWorkspaces();
  ForgetHostedWorkspaceName();
  ForgetProbeCounts();
  ForgetPeersLeft();
  ForgetHeldCardChanges();
  ResetAssistantFloor();
  ResetAnalysisFloor();
}
