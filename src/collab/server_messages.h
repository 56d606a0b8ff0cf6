// Serving one accepted connection: read a message type, act on it, repeat.
//
// Open to anyone: MSG_NAME_PROBE, MSG_CAPACITY, MSG_HEARTBEAT. The data
// requests need a MSG_ANNOUNCE on this connection whose identity carries
// this instance's access code; change events and MSG_BYE need a matching
// MSG_PEER_HELLO. Greetings must claim the address the connection comes
// from. A greeting with the wrong code, a request before its greeting, a
// malformed request, or a peer that stalls in the middle of a message ends
// the connection. A malformed change event is dropped whole.
//
// A connection must greet (MSG_ANNOUNCE or MSG_PEER_HELLO) within the stall
// time-out of being accepted, or it is closed: slots are few, and one that
// never greets would hold its slot for ever. Before the greeting, a name
// probe is answered and the connection closed; after a capacity query only
// the announcement of a join may follow.
//
// A join's announcement adds its peer to the table (not yet greeted); when
// its connection ends before the full stream went out whole, the join has
// failed and the peer is taken out again.
#pragma once

#include <cstdint>
#include <functional>

// Runs the message loop until the connection ends; the caller closes the
// socket. peerIpv4 is the address the connection came from; onGreeted is
// called once, when the connection's greeting has been accepted, and ends
// the connection when it returns false.
void ServeCollabConnection(int fd, uint32_t peerIpv4, const std::function<bool()>& onGreeted);
