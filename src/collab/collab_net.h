// The sockets of the mesh: an outgoing connection from this instance's own
// address, and the time-outs that keep a stalled peer from holding a thread.
#pragma once

#include <cstdint>

// A connection from CollabOwnAddress() to ipv4 on the mesh port, or -1. The
// connect gives up after the connect time-out; sends and receives on the
// socket fail once the peer stalls for the stall time-out.
int ConnectFromOwnAddress(uint32_t ipv4);

// Send and receive time-outs on a socket (0 = wait for ever).
void SetCollabTimeouts(int fd, int sendMs, int recvMs);

// Sends each piece at once instead of holding it for the previous piece's
// acknowledgement: a request and its reply otherwise wait out the peer's
// delayed acknowledgement on every exchange of a join.
void SetCollabNoDelay(int fd);

// While corked, a socket sends only full segments; uncorking sends the
// rest. For a long stream of small pieces to one reader.
void SetCollabCork(int fd, bool on);

// The local address a connected or bound socket uses, 0 when unknown.
uint32_t SocketLocalAddress(int fd);
