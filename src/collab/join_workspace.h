// Joining a workspace another instance hosts on the local network: the copy
// of the host's workspace into a new folder under g_joinWorkspaceFolder,
// then the load of the copy, this instance's server and its connections to
// every peer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum JoinResult : int32_t {
  kJoinOk = 0,               // also "0 after a capacity mismatch", told by the phase
  kJoinNetworkError = -1,    // connect, capacity request or stream transfer failed; or busy
  kJoinAnnounceFailed = -2,
  kJoinHeaderFailed = -4,    // header or index tables
  kJoinFrameFailed = -5,
  kJoinRecordFailed = -6,    // a problem or sentry record
  kJoinBadStream = -7,       // the host sent something malformed
  kJoinBadName = -8,         // the workspace's name cannot name a folder
  kJoinNotWritten = -9,      // a file of the copy could not be created, or the copy synced
  kJoinCannotListen = -10,   // this instance's server could not listen
  kJoinVersionMismatch = -11,  // the host's peer capacity differs
};

// Starts the join of entry index of g_discoveredWorkspaces on a thread of
// its own; it reports through g_joinStatus. Nothing when a join runs.
void StartJoinWorkspace(int index);

// The join itself (the thread body): a positive count when the host's table
// is full, else a JoinResult. A failed join removes the folder it made.
int32_t JoinWorkspaceThread(int index);

// The name a joined workspace's folder gets: a name holding a separator,
// "..", a control byte or a leading dot, or an empty one, is refused (empty
// result).
std::string JoinFolderName(std::string_view name);
