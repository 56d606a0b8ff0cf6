#include "collab/collab_settings.h"

#include <cstdlib>
#include <mutex>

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

Settings Current() {
  std::lock_guard<std::mutex> guard(g_settingsLock);
  if (!g_settingsRead) {
    Settings s;
    const char* address = std::getenv("TESSALY_COLLAB_ADDRESS");
    if (!address || !ParseIpv4(address, &s.address)) s.address = OwnIpv4Address();
    s.port = static_cast<uint16_t>(EnvNumber("TESSALY_COLLAB_PORT", 9917, 1, 65535));
    s.connectMs = static_cast<int>(EnvNumber("TESSALY_COLLAB_CONNECT_MS", 2000, 1, 600000));
    s.stallMs = static_cast<int>(EnvNumber("TESSALY_COLLAB_STALL_MS", 5000, 1, 600000));
    s.imageCap = static_cast<uint32_t>(EnvNumber("TESSALY_COLLAB_IMAGE_MAX", 64l << 20, 0, 1l << 30));
    g_settings = s;
    g_settingsRead = true;
  }
  return g_settings;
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
