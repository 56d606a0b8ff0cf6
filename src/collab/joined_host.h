// The host of a joined workspace, watched from the server's connections: a
// joined instance learns that its host has gone (closed, crashed or
// restarted) when the host says goodbye or when the last connection the
// host opened to it ends. The session then ends for this instance: the
// other peers are told goodbye, the peer table is emptied and every peer
// connection closed, and greetings and change events are refused from then
// on. The shell is told once, on the main thread (g_collabCalls.hostLost),
// so the user knows that later changes stay on this computer.
#pragma once

#include <cstdint>

// The join names the host it copied from (IPv4, host byte order) before it
// greets the peers; the host's connection back is then counted. 0 watches
// no host, as before any join, and forgets that one was lost.
void WatchJoinedHost(uint32_t hostIpv4);

// Whether the watched host has gone since the join (the session is over).
bool JoinedHostLost();

// The server's connection threads: a connection from source whose hello
// was accepted (true when it is the watched host's, which must then be
// ended with HostConnectionEnded), its end, and a goodbye from source.
bool HostConnectionGreeted(uint32_t source);
void HostConnectionEnded(uint32_t source);
void HostSaidGoodbye(uint32_t source);
