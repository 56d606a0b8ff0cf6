// The settings of the collaboration transport, read from the environment
// once and kept: this instance's own address (bound by the server and used
// as the source of every outgoing connection), the port of the mesh, the
// time-outs of a connect and of a stalled transfer, and the largest image a
// peer may send.
#pragma once

#include <cstdint>
#include <string>

// TESSALY_COLLAB_ADDRESS, else the machine's own address (OwnIpv4Address:
// the host name's, or where that is a loopback one the default route's
// interface's; 127.0.0.1 under the loopback guard). A value that is no IPv4
// address is told, on stderr and in a notice, and the own address taken.
uint32_t CollabOwnAddress();
std::string CollabOwnAddressText();
// TESSALY_COLLAB_PORT, else 9917; one port per mesh.
uint16_t CollabPort();
// TESSALY_COLLAB_CONNECT_MS (2000): a connect or a probe gives up after it.
int CollabConnectTimeoutMs();
// TESSALY_COLLAB_STALL_MS (5000): a peer that moves no byte of a message for
// this long is dropped, and so is a served connection that has not greeted
// this long after it was accepted.
int CollabStallTimeoutMs();
// TESSALY_COLLAB_IMAGE_MAX (64 MiB): larger images are refused.
uint32_t CollabImageCap();

// Drops the kept values so the next call reads the environment again
// (tests that change it).
void ReloadCollabSettings();
