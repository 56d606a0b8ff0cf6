#include "updater/package_download.h"

#include <cstdio>
#include <memory>

#include "collab/socket_transfer.h"
#include "platform/coding.h"
#include "platform/files.h"
#include "platform/net.h"
#include "updater/package_signature.h"
#include "updater/package_unpack.h"
#include "updater/program_install.h"
#include "updater/version_exchange.h"

using namespace coding;

namespace {

const char* const kNetworkError = "网络错误, 请稍后再试。";
const char* const kUpdateError = "更新错误，请重试。";
const char* const kUpdateDone = "更新已经完成！";

struct SocketCloser {
  int fd;
  ~SocketCloser() { CloseSocket(fd); }
};

bool WritePackageFile(const std::string& path, const std::vector<uint8_t>& package) {
  FILE* f = OpenFile(path, "wb+");
  if (!f) return false;
  bool ok = std::fwrite(package.data(), 1, package.size(), f) == package.size();
  return (std::fclose(f) == 0) && ok;
}

}  // namespace

int FetchFile(int socket, const std::string& path, uint64_t maxSize,
              std::atomic<int32_t>* progress, std::vector<uint8_t>* out) {
  out->clear();
  std::vector<uint8_t> request(sizeof(DownloadRequestHead) + path.size());
  PutU16(request.data() + offsetof(DownloadRequestHead, type), UPDATER_DOWNLOAD);
  PutU32(request.data() + offsetof(DownloadRequestHead, pathLength),
         static_cast<uint32_t>(path.size()));
  std::copy(path.begin(), path.end(), request.begin() + sizeof(DownloadRequestHead));
  if (SendAll(socket, request.data(), static_cast<int32_t>(request.size())) != 0)
    return FETCH_BROKEN;

  uint8_t header[sizeof(DownloadReplyHeader)];
  if (RecvAll(socket, header, sizeof header) != 0) return FETCH_BROKEN;
  uint64_t chunk = GetU32(header + offsetof(DownloadReplyHeader, chunkSize));
  uint64_t rest = GetU32(header + offsetof(DownloadReplyHeader, remainderSize));
  if (chunk == 0 && rest == 0) return FETCH_MISSING;
  // Both words come from the server: the size is computed wide and bounded
  // before anything is allocated, and the buffer grows only with what came.
  if (chunk * kPackageChunks + rest > maxSize) return FETCH_TOO_LARGE;

  for (int i = 0; i < kPackageChunks; ++i) {
    size_t at = out->size();
    out->resize(at + chunk);
    if (RecvAll(socket, out->data() + at, static_cast<int32_t>(chunk)) != 0) return FETCH_BROKEN;
    if (progress) progress->fetch_add(1);
  }
  size_t at = out->size();
  out->resize(at + rest);
  if (RecvAll(socket, out->data() + at, static_cast<int32_t>(rest)) != 0) return FETCH_BROKEN;
  if (progress) progress->store(100);
  return FETCH_OK;
}

std::string PackageFilePath(const UpdaterSession& s) {
  char name[48];
  std::snprintf(name, sizeof name, "%u.%u.%u.BIN", s.newVersion.major, s.newVersion.minor,
                s.newVersion.build);
  return ProgramFilePath(s.programDir, name);
}

int DownloadPackage(UpdaterSession& s, int socket) {
  std::vector<uint8_t> package, signature;
  if (FetchFile(socket, s.packagePath, kMaxPackageSize, &s.progress, &package) != FETCH_OK)
    return -1;
  // Nothing downloaded runs or replaces the program unless its signer holds
  // the key the updater was configured with.
  if (FetchFile(socket, s.packagePath + ".sig", kPackageSignatureSize, nullptr, &signature) !=
          FETCH_OK ||
      !VerifyPackageSignature(s.settings.packageKey, package.data(), package.size(),
                              signature.data(), signature.size())) {
    std::printf("update: the package signature is not valid; nothing was installed\n");
    std::fflush(stdout);
    return -2;
  }

  std::string packageFile = PackageFilePath(s);
  if (!WritePackageFile(packageFile, package)) {
    RemoveFile(packageFile);
    return -3;
  }
  package = {};

  // Unpacked beside the program, so that the final rename stays in one folder.
  std::string newProgram = s.executablePath + ".new";
  int unpacked = UnpackPackage(packageFile, newProgram);
  bool installed = unpacked == UNPACK_OK && InstallProgram(newProgram, s.executablePath, s.backupPath);
  RemoveFile(packageFile);
  if (!installed) {
    RemoveFile(newProgram);
    return -4;
  }

  s.updateState.store(UPDATE_INSTALLED);
  s.SetStatus(kUpdateDone);
  return 0;
}

int DownloadAndInstall(UpdaterSession& s) {
  // A product without a program or package name has nothing to fetch.
  if (s.packagePath.empty() || s.executablePath.empty()) {
    s.SetStatus(kUpdateError);
    return -2;
  }
  int fd = ConnectToHost(s.settings.downloadHost, s.settings.downloadPort,
                         s.settings.connectTimeoutMs);
  if (fd < 0) {
    s.SetStatus(kNetworkError);
    return -1;
  }
  SocketCloser closer{fd};

  if (DownloadPackage(s, fd) != 0) {
    s.SetStatus(kUpdateError);
    return -2;
  }
  // The new version is recorded only now that the new program is in place.
  if (!WriteConfigImage(s.configPath, s.configImage)) {
    std::printf("update: the new version could not be recorded in %s\n", s.configPath.c_str());
    std::fflush(stdout);
  }
  return 0;
}
