#include "collab/hosting.h"

#include "board/cases/received_content.h"
#include "collab/change_event_queue.h"
#include "collab/joined_host.h"
#include "collab/left_peers.h"
#include "collab/peer_mesh.h"
#include "collab/peer_table.h"

CollabServerResult StartHosting() {
  ResetPeerTable();
  CollabServerResult result = StartCollabServer();
  if (result != kServerCannotListen) g_collabMode = 1;
  return result;
}

void EndCollabSession() {
  // First, so that the connections the stop ends are no host going away.
  WatchJoinedHost(0);
  BroadcastBye();
  // Once stopped, no connection is left to queue a change or greet a peer.
  StopCollabServer();
  ForgetPeerTable();
  g_incomingChanges.Clear();
  // The merge of a change received in it lands nowhere.
  LetGoOfReceivedMerge();
  // The peers whose connections the stop ended left no version to merge.
  ForgetPeersLeft();
  SetWorkspaceServable(true);
  g_collabMode = -1;
}
