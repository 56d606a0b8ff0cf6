// Where the updater looks for updates and how it checks what it gets. Every
// value has a build default (empty for hosts, addresses and the key, which
// turns that part off) and can be set for one run in the environment:
//
//   TESSALY_VERSION_HOST, TESSALY_VERSION_PORT    version server (port 9910)
//   TESSALY_DOWNLOAD_HOST, TESSALY_DOWNLOAD_PORT  download server (port 9921)
//   TESSALY_UPDATE_KEY      Ed25519 public key of the package signer, as the
//                           64 hex digits of its 32 raw bytes
//   TESSALY_ADDRESS_URL     page whose whole body is the caller's public address
//   TESSALY_ADDRESS_URL2    page holding it between " \n" and " "
//   TESSALY_ADDRESS_URL3    page holding it between "=green>" and "</font>"
//
// A build sets the defaults with the same names as definitions, e.g.
// -DTESSALY_VERSION_HOST=\"update.example.org\".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/stall_watch.h"

constexpr uint16_t kDefaultVersionPort = 9910;
constexpr uint16_t kDefaultDownloadPort = 9921;

struct UpdaterSettings {
  std::string versionHost;
  uint16_t versionPort = kDefaultVersionPort;
  std::string downloadHost;
  uint16_t downloadPort = kDefaultDownloadPort;
  std::array<uint8_t, 32> packageKey{};
  bool hasPackageKey = false;
  // Public-address pages; an empty one is not asked.
  std::string addressPageUrl;
  std::string addressPageUrl2;
  std::string addressPageUrl3;
  // Bounds a connect to a server that does not answer.
  int connectTimeoutMs = 10000;
  // Bounds each wait for the next bytes from a connected server (the version
  // reply, each piece of a download): a server that stops answering is a
  // network error, not a wait without end.
  int receiveTimeoutMs = 30000;
  // Bounds on the small exchanges as a whole, however a server paces its
  // bytes (one now and then keeps each receive within its time-out): the
  // version reply from the hello on, and each address page. 0: no bound.
  uint32_t versionReplyDeadlineMs = 60000;
  uint32_t addressPageDeadlineMs = 20000;
  // Each file of the download goes on for as long as it keeps moving, at
  // whatever size, and ends once it stalls by this rule.
  StallRule downloadStall;
  // How long a run without a desktop keeps trying to reach the version
  // server. With a window the user ends the attempts by closing it; without
  // one nobody could, and the main program waits for the run to end.
  int headlessConnectBudgetMs = 30000;
};

// The build defaults, overridden by whatever the environment sets.
UpdaterSettings LoadUpdaterSettings();

// Why no update can be fetched and installed with these settings (a text
// for the console), or nullptr when the source is complete: both hosts and a
// valid package key.
const char* MissingUpdateSource(const UpdaterSettings& settings);

// 64 hex digits -> 32 bytes. False for anything else.
bool ParsePackageKey(std::string_view hex, std::array<uint8_t, 32>* key);
