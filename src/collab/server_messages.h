// Serving one accepted connection: read a message type, act on it, repeat.
//
// Open to anyone: MSG_NAME_PROBE, MSG_CAPACITY, MSG_HEARTBEAT. The data
// requests need a MSG_ANNOUNCE on this connection whose identity carries
// this instance's access code; change events and MSG_BYE need a matching
// MSG_PEER_HELLO. Greetings must claim the address the connection comes
// from. A greeting with the wrong code, a request before its greeting, a
// malformed request, or a peer that stalls in the middle of a message ends
// the connection. A malformed change event is dropped whole.
#pragma once

#include <cstdint>

// Runs the message loop until the connection ends; closes the socket.
// peerIpv4 is the address the connection came from.
void ServeCollabConnection(int fd, uint32_t peerIpv4);
