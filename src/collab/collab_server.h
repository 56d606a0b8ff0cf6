// The collaboration server every participant runs: it listens on this
// instance's own address and the mesh port, and serves each accepted
// connection on a thread of its own (server_messages.h).
#pragma once

#include <atomic>
#include <cstdint>

enum CollabServerResult : int32_t {
  kServerStarted = 0,
  kServerAlreadyRunning = -1,
  kServerCannotListen = -2,  // socket, bind or listen failed; nothing runs
};

// Connections from one address that may wait for their greeting at once;
// another one from there is closed as soon as it is accepted. A connection
// that has not greeted within the stall time-out is closed.
inline constexpr int kUngreetedPerAddress = 3;
// Connections that may wait for their greeting at once, from all addresses
// together; a new one beyond them takes the place of a waiting one: first
// one that has sent nothing, then one of the address that holds the most,
// then the oldest. Greeted connections have g_peerCapacity slots of their
// own.
inline constexpr int kUngreetedPool = 32;

// Listens first, then starts the accept thread; the server then runs until
// StopCollabServer or the process ends. A failed listen leaves it stopped (a
// later call tries again).
CollabServerResult StartCollabServer();
// Closes the listening socket and every connection, and returns once the
// accept thread is joined and every connection's thread has let go of its
// socket; a later StartCollabServer listens again. Does nothing when the
// server is not running.
void StopCollabServer();
bool CollabServerRunning();

// 1 once this instance hosts, 0 after a join, -1 before either.
extern std::atomic<int32_t> g_collabMode;

// Whether the workspace is whole in memory, so that the server may hand it
// to peers. A joining instance listens (and takes events) before it loads
// its new copy: until whoever loads the copy says it is whole, data requests
// close the connection and name probes get an empty name, so no third peer
// copies tables that are being read in. True until a join clears it.
void SetWorkspaceServable(bool servable);
bool WorkspaceServable();

// Connections being served now.
int ActiveCollabConnections();

// Ends every connection whose peer has greeted (a session that is over).
void CloseGreetedCollabConnections();

// As at start-up: the server stopped (StopCollabServer), the workspace
// servable and the mode -1, for whoever lets go of everything at once (a
// test fixture).
void ResetCollabServer();
