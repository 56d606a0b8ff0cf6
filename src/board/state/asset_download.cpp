#include "board/state/asset_download.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/dirs.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/threads.h"

namespace {
constexpr size_t kAssetMaxBytes = 64u << 20;
}

std::string AssetStoreBase() {
  const char* host = std::getenv("TESSALY_ASSET_HOST");
  if (!host || !*host) return "";
  const char* port = std::getenv("TESSALY_ASSET_PORT");
  return std::string("http://") + host + ":" + (port && *port ? port : "80");
}

AssetDownloadResult DownloadUrlToFile(const std::string& localPath, const std::string& url) {
  if (PathExists(localPath)) return kAssetPresent;
  HttpGetOptions options;
  options.maxBytes = kAssetMaxBytes;
  options.userAgent = "Application";
  options.reload = true;
  const HttpResponse response = HttpGet(url, options);
  // A file present is never fetched again, so only a body known to be
  // whole is kept: one whose end the server did not declare may have been
  // cut short by a lost connection.
  if (!response.ok || !response.lengthKnown) return kAssetNotFetched;
  const std::string part = localPath + ".part";
  RemoveFile(part);
  const int fd = OpenFd(part, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return kAssetTempFailed;
  size_t written = 0;
  while (written < response.body.size()) {
    const ssize_t n = write(fd, response.body.data() + written, response.body.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  const bool complete = written == response.body.size() && fsync(fd) == 0;
  close(fd);
  if (!complete) {
    RemoveFile(part);
    return kAssetTempFailed;
  }
  if (!RenameNoReplace(part, localPath)) {
    RemoveFile(part);
    return kAssetPlaceFailed;
  }
  return kAssetDownloaded;
}

void AssetRefreshThread() {
  const std::string base = AssetStoreBase();
  if (base.empty()) return;
  const std::string root = g_programDir + "\\assets";
  // A program that is ending fetches nothing more; what is missing is
  // fetched at the next start.
  auto fetch = [](const std::string& localPath, const std::string& url) {
    if (!ProgramThreadsStopping()) DownloadUrlToFile(localPath, url);
  };
  MakeDirs(root);
  fetch(root + "\\taci", base + "/assets/taci");
  fetch(root + "\\taci2", base + "/assets/taci2");
  fetch(root + "\\pcon", base + "/assets/pcon");
  MakeDirs(root + "\\Orbel");
  fetch(root + "\\Orbel\\assess.jx", base + "/assets/Orbel/assess.jx");
}
