/*
 * Builds the updater's settings from environment variables, falling back to build-time
 * definitions, and checks that both hosts and the package key make a complete update source.
 */
#include "updater/updater_settings.h"

#include <charconv>
#include <cstdlib>

#ifndef TESSALY_VERSION_HOST
#define TESSALY_VERSION_HOST ""
#endif
#ifndef TESSALY_VERSION_PORT
#define TESSALY_VERSION_PORT 9910
#endif
#ifndef TESSALY_DOWNLOAD_HOST
#define TESSALY_DOWNLOAD_HOST ""
#endif
#ifndef TESSALY_DOWNLOAD_PORT
#define TESSALY_DOWNLOAD_PORT 9921
#endif
#ifndef TESSALY_UPDATE_KEY
#define TESSALY_UPDATE_KEY ""
#endif
#ifndef TESSALY_ADDRESS_URL
#define TESSALY_ADDRESS_URL ""
#endif
#ifndef TESSALY_ADDRESS_URL2
#define TESSALY_ADDRESS_URL2 ""
#endif
#ifndef TESSALY_ADDRESS_URL3
#define TESSALY_ADDRESS_URL3 ""
#endif

namespace {

// The environment's value when the variable is set (even to nothing, which
// turns the part off), else the build default.
std::string Setting(const char* name, const char* fallback) {
  // getenv gives null only for an unset variable; one set to nothing returns an empty string,
  // which turns the part off.
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string(fallback);
}

uint16_t PortSetting(const char* name, uint16_t fallback) {
  const char* v = std::getenv(name);
  // Unlike the text settings, an empty port falls back to the default.
  if (!v || !*v) return fallback;
  std::string_view text(v);
  uint32_t port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // Only a whole decimal number from 1 to 65535 is taken: "80x", "0" and "70000" all give the
  // default.
  if (error != std::errc() || end != text.data() + text.size() || port == 0 || port > 65535)
    return fallback;
  return static_cast<uint16_t>(port);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParsePackageKey(std::string_view hex, std::array<uint8_t, 32>* key) {
  if (hex.size() != 64) return false;
  std::array<uint8_t, 32> bytes{};
  for (size_t i = 0; i < 32; ++i) {
    int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // E.g. "1F" gives 1 * 16 + 15 = 31.
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  *key = bytes;
  return true;
}

UpdaterSettings LoadUpdaterSettings() {
  UpdaterSettings s;
  s.versionHost = Setting("TESSALY_VERSION_HOST", TESSALY_VERSION_HOST);
  s.versionPort = PortSetting("TESSALY_VERSION_PORT", TESSALY_VERSION_PORT);
  s.downloadHost = Setting("TESSALY_DOWNLOAD_HOST", TESSALY_DOWNLOAD_HOST);
  s.downloadPort = PortSetting("TESSALY_DOWNLOAD_PORT", TESSALY_DOWNLOAD_PORT);
  // An empty default key is not 64 digits long, so hasPackageKey stays false.
  s.hasPackageKey = ParsePackageKey(Setting("TESSALY_UPDATE_KEY", TESSALY_UPDATE_KEY), &s.packageKey);
  s.addressPageUrl = Setting("TESSALY_ADDRESS_URL", TESSALY_ADDRESS_URL);
  s.addressPageUrl2 = Setting("TESSALY_ADDRESS_URL2", TESSALY_ADDRESS_URL2);
  s.addressPageUrl3 = Setting("TESSALY_ADDRESS_URL3", TESSALY_ADDRESS_URL3);
  return s;
}

const char* MissingUpdateSource(const UpdaterSettings& s) {
  // The checks run in order, so only the first missing part is named.
  if (s.versionHost.empty()) return "no update source is configured (TESSALY_VERSION_HOST is not set)";
  if (s.downloadHost.empty()) return "no update source is configured (TESSALY_DOWNLOAD_HOST is not set)";
  // Without the signer's key no package could be checked, so none is fetched.
  if (!s.hasPackageKey) return "no package key is configured (TESSALY_UPDATE_KEY, 64 hex digits)";
  return nullptr;
}
