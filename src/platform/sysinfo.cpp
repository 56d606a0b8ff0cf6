/*
 * Answers machine questions from sysconf and uname, and gathers the facts about the machine's own
 * addresses into a LocalNetwork. A source set through SetLocalNetworkSource replaces the whole
 * machine query in ReadLocalNetwork. DefaultRouteInterfaceOf parses route text alone, so any text
 * can be fed to it.
 */
#include "platform/sysinfo.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <mutex>
#include <sstream>

#include "platform/files.h"
#include "platform/net.h"

int ProcessorCount() {
  const int64_t n = ::sysconf(_SC_NPROCESSORS_ONLN);
  // A failed or zero answer counts as one processor.
  return n > 0 ? static_cast<int>(n) : 1;
}

uint64_t PhysicalMemoryBytes() {
  const int64_t pages = ::sysconf(_SC_PHYS_PAGES);
  const int64_t pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

std::string OsVersion() {
  utsname u{};
  if (::uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release;
}

namespace {

std::mutex g_sourceLock;
std::function<LocalNetwork()> g_source;

std::vector<InterfaceAddress> ReadInterfaces() {
  std::vector<InterfaceAddress> found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    // Only IPv4 entries are kept. An interface with several IPv4 addresses gives one entry for
    // each, and a failed getifaddrs gives an empty list.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    InterfaceAddress a;
    a.name = i->ifa_name ? i->ifa_name : "";
    // The kernel gives the address in network byte order; callers expect host order.
    a.ipv4 = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    a.up = (i->ifa_flags & IFF_UP) != 0;
    a.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    found.push_back(std::move(a));
  }
  ::freeifaddrs(list);
  return found;
}

}  // namespace

std::string DefaultRouteInterfaceOf(std::string_view procNetRoute) {
  std::istringstream lines{std::string(procNetRoute)};
  std::string line;
  std::getline(lines, line);  // the column names
  std::string best;
  unsigned long bestMetric = std::numeric_limits<unsigned long>::max();
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, refCount, use, metric, mask;
    // The fields are Iface, Destination, Gateway, Flags, RefCnt, Use, Metric and Mask; a line that
    // is too short is skipped.
    if (!(fields >> name >> destination >> gateway >> flags >> refCount >> use >> metric >> mask)) continue;
    char* end = nullptr;
    const unsigned long d = std::strtoul(destination.c_str(), &end, 16);
    if (*end != '\0') continue;
    const unsigned long m = std::strtoul(mask.c_str(), &end, 16);
    if (*end != '\0') continue;
    const unsigned long f = std::strtoul(flags.c_str(), &end, 16);
    if (*end != '\0') continue;
    const unsigned long cost = std::strtoul(metric.c_str(), &end, 10);
    if (*end != '\0') continue;
    // A default route has destination 0, mask 0 and the up flag. With eth0 at metric 100 and wlan0
    // at 600, eth0 wins; on an equal metric the earlier line stays.
    if (d != 0 || m != 0 || (f & RTF_UP) == 0) continue;
    if (best.empty() || cost < bestMetric) {
      best = name;
      bestMetric = cost;
    }
  }
  return best;
}

LocalNetwork ReadLocalNetwork() {
  {
    std::lock_guard guard(g_sourceLock);
    // The source runs while g_sourceLock is held, so it must not call SetLocalNetworkSource.
    if (g_source) return g_source();
  }
  LocalNetwork n;
  char host[256] = {};
  uint32_t ip = 0;
  // The buffer is zeroed and one byte is held back, so a cut-off name still ends in NUL. A failure
  // leaves hostNameAddress 0.
  if (::gethostname(host, sizeof host - 1) == 0 && ResolveHost(host, &ip)) n.hostNameAddress = ip;
  n.interfaces = ReadInterfaces();
  std::string routes;
  if (ReadWholeFile("/proc/net/route", &routes, 1u << 20)) n.defaultRouteInterface = DefaultRouteInterfaceOf(routes);
  return n;
}

void SetLocalNetworkSource(std::function<LocalNetwork()> source) {
  std::lock_guard guard(g_sourceLock);
  g_source = std::move(source);
}
