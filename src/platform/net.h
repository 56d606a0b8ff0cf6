// TCP sockets for the collaboration and the updater. Addresses are IPv4 in
// host byte order. Every socket is close-on-exec; sends never raise SIGPIPE;
// calls interrupted by a signal are retried.
//
// With TESSALY_NET=loopback in the environment, every connect and bind to an
// address outside 127.0.0.0/8 is refused here, whatever the caller asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint32_t kLoopbackAddress = 0x7F000001;  // 127.0.0.1

// True when the loopback guard lets a socket reach or bind this address.
bool NetAddressAllowed(uint32_t ipv4);

// Dotted quad <-> address. ParseIpv4 is false for anything else.
bool ParseIpv4(const char* text, uint32_t* ipv4);
std::string FormatIpv4(uint32_t ipv4);

// The first IPv4 address a host name (or dotted quad) resolves to. False
// when it resolves to none.
bool ResolveHost(std::string_view name, uint32_t* ipv4);

// The own address shown to the local network: the first IPv4 address the
// host name resolves to; where that is a loopback address or there is none,
// the IPv4 address of the interface that holds the default route, else of
// the first interface that is up and not loopback. With no such interface
// the host name's address stands, 127.0.0.1 when it has none; under the
// loopback guard always 127.0.0.1.
uint32_t OwnIpv4Address();

// The address a server binds to: any address, or 127.0.0.1 under the guard.
uint32_t DefaultBindAddress();

// A connected socket, or -1. timeoutMs <= 0 waits as long as the system does.
int TcpConnect(uint32_t ipv4, uint16_t port, int timeoutMs);
// The same, leaving from sourceIpv4 (0: the system's choice), so that the
// receiver can hold the sender to its address.
int TcpConnectFrom(uint32_t sourceIpv4, uint32_t ipv4, uint16_t port, int timeoutMs);

// A listening socket bound to ipv4:port (SO_REUSEADDR), or -1. port 0 takes
// any free port; LocalPort tells which.
int TcpListen(uint32_t ipv4, uint16_t port, int backlog);
uint16_t LocalPort(int fd);

// The next connection, or -1; peerIpv4/peerPort may be null.
int TcpAccept(int listenFd, uint32_t* peerIpv4, uint16_t* peerPort);

// One send or receive of up to size bytes: the count moved, 0 when the peer
// closed (receive), -1 on error or time-out.
int64_t SocketSend(int fd, const void* data, size_t size);
int64_t SocketRecv(int fd, void* data, size_t size);

// A receive time-out (0 = none) for blocking sockets.
bool SetSocketRecvTimeout(int fd, int timeoutMs);

// Ends both directions (wakes a thread blocked in a receive) and closes.
void ShutdownSocket(int fd);
void CloseSocket(int fd);
