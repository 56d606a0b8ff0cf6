/*
 * Finds shared workspaces on the local network by connecting to every host 1..254 of a set of
 * a.b.c prefixes and asking each one for its workspace name. The prefixes come from
 * LocalLanPrefixes or from the first three lines of a scan list. Both paths end in
 * ProbeLanPrefixes, which spreads the addresses over worker threads that share one atomic index.
 * Each worker runs ProbeHost, which counts the connect and hands any non-empty name to
 * AddDiscoveredWorkspace.
 */
#include "collab/lan_discovery.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "board/state/board_hooks.h"
#include "board/state/main_thread_tasks.h"
#include "collab/collab_messages.h"
#include "collab/collab_net.h"
#include "collab/collab_settings.h"
#include "collab/discovered_workspaces.h"
#include "collab/socket_transfer.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/threads.h"

// Only addresses that parse and pass NetAddressAllowed reach a connect, so skipped addresses
// appear in neither count.
std::atomic<int> g_probesAnswered{0};
std::atomic<int> g_probesRefused{0};

void ForgetProbeCounts() {
  g_probesAnswered = 0;
  g_probesRefused = 0;
}

namespace {

// With one prefix, the 254 addresses give each of the 32 workers about 8 probes; more prefixes
// lengthen the queue, not the thread count.
constexpr int kProbeWorkers = 32;

void ProbeHost(const std::string& address) {
  uint32_t ip = 0;
  if (!ParseIpv4(address.c_str(), &ip) || !NetAddressAllowed(ip)) return;
  int fd = ConnectFromOwnAddress(ip);
  if (fd < 0) {
    ++g_probesRefused;
    return;
  }
  ++g_probesAnswered;
  {
    const SocketStoppedWithProgram stopped(fd);
    uint16_t type = MSG_NAME_PROBE;
    char name[kNameProbeSize] = {};
    // The request is the bare message type, and the reply is read at its full fixed size; a
    // failure of either drops the host without a record.
    if (SendAll(fd, &type, sizeof type) == 0 && RecvAll(fd, name, sizeof name) == 0) {
      // The last byte is forced to the terminator so that a reply filling the buffer still ends;
      // an empty first byte means no name, and nothing is added.
      name[sizeof name - 1] = '\0';
      if (name[0] != '\0') AddDiscoveredWorkspace(address, name);
    }
  }
  ShutdownSocket(fd);
}

}  // namespace

std::string LanPrefixOf(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = text.find('.', start);
    // When no dot follows, npos as the length takes the rest of the text as the last part.
    std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty() || part.size() > 3) return {};
    int value = 0;
    for (char ch : part) {
      if (ch < '0' || ch > '9') return {};
      value = value * 10 + (ch - '0');
    }
    if (value > 255) return {};
    parts.emplace_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3 && parts.size() != 4) return {};
  return parts[0] + "." + parts[1] + "." + parts[2];
}

std::vector<std::string> LocalLanPrefixes() {
  std::vector<std::string> prefixes;
  // A set, non-empty variable replaces the own address entirely: if none of its entries is valid,
  // the result is empty and the own /24 is not used.
  if (const char* list = std::getenv("TESSALY_LAN_PREFIXES"); list && *list) {
    std::string_view rest(list);
    while (!rest.empty()) {
      // Comma and blank both cut, so "10.0.0, 10.0.1" yields an empty piece between them, which
      // LanPrefixOf refuses and the loop skips.
      size_t cut = rest.find_first_of(", ");
      std::string prefix = LanPrefixOf(rest.substr(0, cut));
      if (!prefix.empty()) prefixes.push_back(prefix);
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
    return prefixes;
  }
  std::string own = LanPrefixOf(CollabOwnAddressText());
  if (!own.empty()) prefixes.push_back(own);
  return prefixes;
}

ScanList ReadScanList(const std::string& path) {
  ScanList list;
  // One byte more than the limit is read so that an over-long file can be told from one of exactly
  // kScanListBytes.
  std::string text(kScanListBytes + 1, '\0');
  {
    FILE* file = OpenFile(path, "rb");
    if (!file) {
      // A file that exists but cannot be opened is left as it is; only an absent one is created.
      if (!PathExists(path)) ReplaceFileContents(path, "", 0);
      return list;
    }
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
  }
  if (text.size() > kScanListBytes) {
    // A line cut at the limit could read as another prefix ("10.1.23" of
    // "10.1.234"): only whole lines count.
    const size_t lastFeed = text.rfind('\n', kScanListBytes - 1);
    text.resize(lastFeed == std::string::npos ? 0 : lastFeed + 1);
    // The maximum keeps fileBytes above the limit, and so non-zero, even when FileLength fails or
    // reports less; ScanListCutNotice needs a non-zero value to see the cut.
    list.fileBytes = std::max<int64_t>(FileLength(path), kScanListBytes + 1);
  }
  list.readBytes = text.size();
  size_t start = 0;
  // Invalid lines still use up one of the three, so a bad second line leaves at most two prefixes.
  for (int line = 0; line < 3 && start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    std::string prefix = LanPrefixOf(std::string_view(text).substr(start, end - start));
    if (!prefix.empty()) list.prefixes.push_back(prefix);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return list;
}

std::string ScanListCutNotice(const ScanList& list) {
  if (list.fileBytes == 0) return {};
  char text[256];
  // readBytes of 0 means no newline fell within the limit, so not even the first line was taken.
  if (list.readBytes == 0)
    std::snprintf(text, sizeof text, "scan.txt 共 %lld 字节，第一行就超过了可读取的 %zu 字节：没有读取任何网段。",
                  static_cast<long long>(list.fileBytes), kScanListBytes);
  else
    std::snprintf(text, sizeof text,
                  "scan.txt 共 %lld 字节，超过了可读取的 %zu 字节：只读取了开头 %zu 字节中的完整行，其余部分没有读取。",
                  static_cast<long long>(list.fileBytes), kScanListBytes, list.readBytes);
  return text;
}

void ScanListDiscovery(const std::string& path) {
  const ScanList list = ReadScanList(path);
  if (std::string notice = ScanListCutNotice(list); !notice.empty())
    PostMainThreadTask([notice] { ShowUserNotice(notice.c_str()); });
  ProbeLanPrefixes(list.prefixes);
}

void ProbeLanPrefixes(const std::vector<std::string>& prefixes) {
  std::vector<std::string> addresses;
  for (const std::string& prefix : prefixes)
    for (int host = 1; host <= 254; ++host) addresses.push_back(prefix + "." + std::to_string(host));
  // The workers capture addresses and next by reference, which is why every thread is joined
  // before returning. Each worker takes indexes until the list ends or program threads are
  // stopping.
  std::atomic<size_t> next{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < kProbeWorkers; ++i)
    workers.emplace_back([&] {
      for (size_t k; !ProgramThreadsStopping() && (k = next++) < addresses.size();)
        ProbeHost(addresses[k]);
    });
  for (std::thread& t : workers) t.join();
}

void LanDiscoveryThread() { ProbeLanPrefixes(LocalLanPrefixes()); }

void ScanListDiscoveryThread() { ScanListDiscovery("scan.txt"); }

void StartLanDiscovery() { StartProgramThread(LanDiscoveryThread); }
void StartScanListDiscovery() { StartProgramThread(ScanListDiscoveryThread); }
