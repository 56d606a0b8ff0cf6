// Starting to host the open workspace (the start-hosting command and the
// identity box): the peer table becomes this instance alone and the server
// starts listening.
#pragma once

#include "collab/collab_server.h"

// ResetPeerTable, then StartCollabServer; on success (or when the server
// already runs) g_collabMode := 1. The server's result.
CollabServerResult StartHosting();
