// The peer mesh: the outgoing connection to every peer, the send pass that
// delivers one change event to each, and the goodbye.
#pragma once

#include "collab/change_event_queue.h"

// Results of ConnectPeer.
enum PeerConnectResult : int32_t {
  kPeerConnected = 0,
  kPeerIsSelf = 1,         // the entry is this instance: SELF, never connected
  kPeerSendFailed = -1,    // the greeting could not be sent, or no such entry
  kPeerNoSocket = -2,
  kPeerConnectFailed = -3,
};

// Opens the outgoing connection of entry index and greets with flag (0: ask
// the peer to connect back; 1: this is the connection back). On failure the
// entry is FAILED with no socket. A negative index (a full table) is -1.
PeerConnectResult ConnectPeer(int index, uint32_t flag);
// ConnectPeer(i, 0) for every entry.
void ConnectAllPeers();

// The send pass for the head of the outgoing queue (SetChangeEventSender):
// the event goes to every entry neither SELF nor FAILED, in table order.
// Sends run on duplicates of the sockets outside g_peerTableLock, each
// bounded by the stall time-out; a peer that fails is marked FAILED and
// every FAILED entry is purged after the pass.
void SendChangeToPeers(const QueuedChange& head);

// The two-byte MSG_BYE to every entry that is not SELF; failures ignored.
void BroadcastBye();
