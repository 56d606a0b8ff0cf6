/*
 * Asks a version server which version it offers, and records that version only when it is newer
 * within the same major release. QueryOfferedVersion connects, sends a hello built from the
 * machine probe, and reads one version reply. StartVersionQuery runs this query on a worker thread
 * and posts ApplyOfferedVersion back to the main thread, so g_latestVersion and g_updateAvailable
 * are written only there.
 */
#include "shell/entry/version_check.h"

#include <cstdlib>

#include "board/state/main_thread_tasks.h"
#include "board/state/view_state.h"
#include "platform/threads.h"
#include "platform/unique_fd.h"
#include "updater/hello_record.h"
#include "updater/machine_probes.h"
#include "updater/updater_settings.h"
#include "updater/version_exchange.h"

LatestVersion g_latestVersion;

bool QueryOfferedVersion(const std::string& host, uint16_t port, LatestVersion* offered) {
  if (host.empty()) return false;
  const UpdaterSettings settings = LoadUpdaterSettings();
  UniqueSocket socket(
      ConnectToHost(host, port, settings.connectTimeoutMs, settings.receiveTimeoutMs));
  if (!socket.valid()) return false;
  const SocketStoppedWithProgram stopped(socket.get());
  HelloRecord hello;
  FillHelloRecord(&hello, ProbeMachine());
  SetHelloAddress(&hello, "0.0.0.0");
  ProductVersion version;
  // A failed send or a reply other than kReceiveOk returns false and leaves *offered untouched.
  if (!SendVersionHello(socket.get(), hello) ||
      ReceiveVersionReply(socket.get(), ExchangeDeadline(settings.versionReplyDeadlineMs),
                          &version) != kReceiveOk)
    return false;
  *offered = {version.major, version.minor, version.build};
  return true;
}

void ApplyOfferedVersion(const LatestVersion& offered) {
  const ProductVersion installed{kInstalledVersion.major, kInstalledVersion.minor,
                                 kInstalledVersion.build};
  const ProductVersion offer{offered.major, offered.minor, offered.build};
  // An offer that is not newer within the installed major release leaves both g_latestVersion and
  // the flag as they were.
  if (!IsNewerSameMajor(installed, offer)) return;
  g_latestVersion = offered;
  g_updateAvailable = 1;
}

void StartVersionQuery() {
  const UpdaterSettings settings = LoadUpdaterSettings();
  if (settings.versionHost.empty()) return;
  // Host and port are copied into the lambda, so the worker needs nothing from this call's
  // settings after it returns.
  StartProgramThread([host = settings.versionHost, port = settings.versionPort] {
    LatestVersion offered;
    if (!QueryOfferedVersion(host, port, &offered)) return;
    PostMainThreadTask([offered] { ApplyOfferedVersion(offered); });
  });
}

std::string UpdatePageUrl() {
  const char* url = std::getenv("TESSALY_UPDATE_PAGE_URL");
  // An unset variable gives the empty string.
  return url ? url : "";
}
