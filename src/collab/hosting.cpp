#include "collab/hosting.h"

#include "collab/peer_table.h"

CollabServerResult StartHosting() {
  ResetPeerTable();
  CollabServerResult result = StartCollabServer();
  if (result != kServerCannotListen) g_collabMode = 1;
  return result;
}
