// A peer's last connection here ended: it left, crashed or lost its link
// (a joined copy whose host is lost ends them all). The versions this copy
// let go of, trusting that peer to merge them, are then merged here
// (board/cases/left_versions.h); not before every change the peer sent
// has been applied, as one of them may be such a version, or the merge
// that makes one kept here held.
#pragma once

#include <cstdint>

// The server's connection threads: a connection from `from` (IPv4, host
// order) may carry changes now, and its end.
void PeerConnectionOpened(uint32_t from);
void PeerConnectionEnded(uint32_t from);

// The main thread's step that applies a received change, in place of
// PopIncomingChange once the head is applied; then merges when due.
void PopAppliedIncomingChange();

// As before any session: no merge waiting (a test fixture's reset).
void ForgetPeersLeft();
