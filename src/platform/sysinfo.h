// Passive questions about the machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

int ProcessorCount();
uint64_t PhysicalMemoryBytes();
// "Linux 6.1.0-18-amd64" and the like.
std::string OsVersion();

// One IPv4 address held by a network interface.
struct InterfaceAddress {
  std::string name;  // "eth0"
  uint32_t ipv4 = 0;  // host byte order
  bool up = false;
  bool loopback = false;
};

// What the machine says about its own addresses.
struct LocalNetwork {
  uint32_t hostNameAddress = 0;  // first IPv4 address of the host name; 0: none
  std::vector<InterfaceAddress> interfaces;  // in the system's order
  std::string defaultRouteInterface;  // empty when no default route is up
};

// The host name's address, the interfaces' IPv4 addresses (getifaddrs) and
// the interface of the default route (/proc/net/route), or what the source
// a test set gives.
LocalNetwork ReadLocalNetwork();

// A seam for tests: while set, ReadLocalNetwork gives what it returns and
// asks the machine nothing. An empty function lets go.
void SetLocalNetworkSource(std::function<LocalNetwork()> source);

// The interface of the up default route of lowest metric in the text of
// /proc/net/route; empty when there is none.
std::string DefaultRouteInterfaceOf(std::string_view procNetRoute);
