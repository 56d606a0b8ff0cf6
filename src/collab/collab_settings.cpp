#include "collab/collab_settings.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "board/state/board_hooks.h"
#include "board/state/main_thread_tasks.h"
#include "platform/net.h"

namespace {

struct Settings {
  uint32_t address = 0;
  uint16_t port = 9917;
  int connectMs = 2000;
  int stallMs = 5000;
  uint32_t imageCap = 64u << 20;
};

std::mutex g_settingsLock;
bool g_settingsRead = false;
Settings g_settings;

long EnvNumber(const char* name, long fallback, long low, long high) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  if (*end != '\0' || n < low || n > high) return fallback;
  return n;
}

// The environment's values; *addressRefused when TESSALY_COLLAB_ADDRESS is
// set, not empty, and no address.
Settings ReadSettings(bool* addressRefused) {
  Settings s;
  const char* address = std::getenv("TESSALY_COLLAB_ADDRESS");
  *addressRefused = address && *address && !ParseIpv4(address, &s.address);
  if (!address || !*address || *addressRefused) s.address = OwnIpv4Address();
  s.port = static_cast<uint16_t>(EnvNumber("TESSALY_COLLAB_PORT", 9917, 1, 65535));
  s.connectMs = static_cast<int>(EnvNumber("TESSALY_COLLAB_CONNECT_MS", 2000, 1, 600000));
  s.stallMs = static_cast<int>(EnvNumber("TESSALY_COLLAB_STALL_MS", 5000, 1, 600000));
  s.imageCap = static_cast<uint32_t>(EnvNumber("TESSALY_COLLAB_IMAGE_MAX", 64l << 20, 0, 1l << 30));
  return s;
}

// A set address that is no address would otherwise leave the user wondering
// why the collaboration runs on another one. The value itself is not
// repeated: it came from outside and may hold anything.
void TellAddressRefused(uint32_t used) {
  const std::string text = FormatIpv4(used);
  std::fprintf(stderr, "tessaly: TESSALY_COLLAB_ADDRESS is not an IPv4 address (a.b.c.d); using %s\n",
               text.c_str());
  const std::string notice =
      "环境变量 TESSALY_COLLAB_ADDRESS 的值不是 IPv4 地址（形如 192.168.1.20），没有采用：协作使用本机地址 " + text + "。";
  PostMainThreadTask([notice] { ShowUserNotice(notice.c_str()); });
}

Settings Current() {
  bool refused = false;
  Settings s;
  {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    if (!g_settingsRead) {
      g_settings = ReadSettings(&refused);
      g_settingsRead = true;
    }
    s = g_settings;
  }
  if (refused) TellAddressRefused(s.address);  // outside the lock: it takes the task queue's
  return s;
}

}  // namespace

uint32_t CollabOwnAddress() { return Current().address; }
std::string CollabOwnAddressText() { return FormatIpv4(CollabOwnAddress()); }
uint16_t CollabPort() { return Current().port; }
int CollabConnectTimeoutMs() { return Current().connectMs; }
int CollabStallTimeoutMs() { return Current().stallMs; }
uint32_t CollabImageCap() { return Current().imageCap; }

void ReloadCollabSettings() {
  std::lock_guard<std::mutex> guard(g_settingsLock);
  g_settingsRead = false;
}
