// The one version query at start-up: the updater's version exchange asked
// once on a worker thread, the answer handed to the main thread, where the
// top bar's badge and the update notice read it.
#pragma once

#include <cstdint>
#include <string>

struct LatestVersion {
  uint32_t major = 0, minor = 0, build = 0;
};
// The version on offer; meaningful while g_updateAvailable (view_state.h)
// is 1. Main thread.
extern LatestVersion g_latestVersion;

// The installed version.
inline constexpr LatestVersion kInstalledVersion{4, 1, 0};

// One exchange with the version server at host:port: true and the offered
// version when it answered. Blocks; any thread.
bool QueryOfferedVersion(const std::string& host, uint16_t port, LatestVersion* offered);

// Hands an answer to the state the main thread reads: a newer version of
// the same major release sets g_updateAvailable and g_latestVersion.
void ApplyOfferedVersion(const LatestVersion& offered);

// Starts the query on a detached worker with the updater's settings; the
// answer is posted to the main thread. No version host: nothing is
// contacted and the flag stays 0.
void StartVersionQuery();

// The address of the page that describes an update (TESSALY_UPDATE_PAGE_URL);
// empty by default, and then the notice's link does nothing.
std::string UpdatePageUrl();
