#include "updater/package_download.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "collab/socket_transfer.h"
#include "platform/coding.h"
#include "platform/files.h"
#include "platform/net.h"
#include "platform/unique_fd.h"
#include "updater/exchange_deadline.h"
#include "updater/install_check.h"
#include "updater/install_marker.h"
#include "updater/package_signature.h"
#include "updater/package_unpack.h"
#include "updater/program_install.h"
#include "updater/status_texts.h"
#include "updater/version_exchange.h"

using namespace coding;

namespace {

void Say(const char* text) {
  std::printf("update: %s\n", text);
  std::fflush(stdout);
}

// Created afresh (never through a file or link already under the name) and
// removed again when it cannot be written whole.
bool WritePackageFile(const std::string& path, const std::vector<uint8_t>& package) {
  UniqueFile f(OpenFile(path, "wbx"));
  if (!f) return false;
  bool ok = std::fwrite(package.data(), 1, package.size(), f.get()) == package.size();
  if (CloseFile(f) && ok) return true;
  RemoveFile(path);
  return false;
}

// The install step: everything that changes the program folder, from the
// marker to the recorded version. It either completes or leaves the folder
// as it found it; a run killed in the middle leaves the marker, by which the
// next start finishes or undoes it (install_recovery.h).
int InstallPackage(UpdaterSession& s, const std::vector<uint8_t>& package,
                   const std::vector<uint8_t>& signature) {
  std::string packageFile = PackageFileFor(s.programDir, s.newVersion);
  std::string markerFile = MarkerFileFor(packageFile);
  if (!WriteInstallMarker(markerFile, MakeInstallMarker(s.productIndex, s.newVersion,
                                                        package.size(), signature)))
    return kDownloadNotWritten;
  // The package stays until the step is complete: it is what proves the new
  // program to a start after a kill. The marker goes last.
  auto removeStepFiles = [&](bool withPackage) {
    if (withPackage) RemoveFile(packageFile);
    RemoveFile(markerFile);
  };
  if (!WritePackageFile(packageFile, package)) {
    removeStepFiles(false);
    return kDownloadNotWritten;
  }

  // Unpacked beside the program, so that the swap stays in one folder.
  std::string newProgram = s.executablePath + ".new";
  ProgramSwap swap{s.executablePath, s.backupPath};
  const int unpacked = UnpackPackage(packageFile, newProgram);
  if (unpacked != kUnpackOk || !PutProgramInPlace(newProgram, &swap)) {
    RemoveFile(newProgram);
    removeStepFiles(true);
    return unpacked == kUnpackTruncated ? kDownloadTruncated
           : unpacked == kUnpackBadBlock ? kDownloadDamaged
                                         : kDownloadNotInstalled;
  }

  // The new version is recorded only now that the new program is in place,
  // and the old program goes only once the version is recorded: a program
  // whose version cannot be recorded is taken back, so that the folder and
  // "config.cfg" always agree.
  if (!WriteConfigImage(s.configPath, s.configImage)) {
    bool restored = RestoreOldProgram(swap);
    // Where the old program could not be put back either, the marker stays,
    // so that the next start can still finish or undo the step.
    if (restored) removeStepFiles(true);
    std::printf("update: the new version could not be recorded in %s; %s\n", s.configPath.c_str(),
                restored ? "the old program was put back" : "the old program could not be put back");
    std::fflush(stdout);
    return kDownloadNotRecorded;
  }
  KeepNewProgram(swap);
  removeStepFiles(true);
  return kDownloadOk;
}

}  // namespace

const char* DownloadStatusText(int result) {
  switch (result) {
    case kDownloadOk: return kStatusUpdateDone;
    case kDownloadNoAnswer: return kStatusNetworkError;
    case kDownloadNoPackage: return kStatusNoPackage;
    case kDownloadImpossibleSize: return kStatusImpossibleSize;
    case kDownloadStalled: return kStatusStalled;
    case kDownloadCut: return kStatusCut;
    case kDownloadNoSignature: return kStatusNoSignature;
    case kDownloadSignatureSize: return kStatusSignatureSize;
    case kDownloadBadSignature: return kStatusBadSignature;
    case kDownloadTruncated: return kStatusTruncated;
    case kDownloadDamaged: return kStatusDamaged;
    default: return kStatusUpdateError;  // the disk, which another attempt may find otherwise
  }
}

int FetchFile(int socket, const std::string& path, uint64_t maxSize, const StallRule& stall,
              std::atomic<int32_t>* progress, std::vector<uint8_t>* out) {
  out->clear();
  // A file takes as long as it takes while it moves; only a stall ends it.
  const ExchangeDeadline unbounded(0);
  StallWatch watch(stall);
  auto receive = [&](void* buffer, size_t length, int broken) {
    ReceiveResult r = ReceiveAllBy(socket, buffer, length, unbounded, &watch);
    return r == kReceiveOk ? kFetchOk : r == kReceiveStalled ? kFetchStalled : broken;
  };
  std::vector<uint8_t> request(sizeof(DownloadRequestHead) + path.size());
  PutU16(request.data() + offsetof(DownloadRequestHead, type), DOWNLOAD);
  PutU32(request.data() + offsetof(DownloadRequestHead, pathLength),
         static_cast<uint32_t>(path.size()));
  std::copy(path.begin(), path.end(), request.begin() + sizeof(DownloadRequestHead));
  if (SendAll(socket, request.data(), static_cast<int32_t>(request.size())) != 0)
    return kFetchNoAnswer;

  uint8_t header[sizeof(DownloadReplyHeader)];
  if (int r = receive(header, sizeof header, kFetchNoAnswer); r != kFetchOk) return r;
  uint64_t chunk = GetU32(header + offsetof(DownloadReplyHeader, chunkSize));
  uint64_t rest = GetU32(header + offsetof(DownloadReplyHeader, remainderSize));
  if (chunk == 0 && rest == 0) return kFetchMissing;
  // Both words come from the server: the size is computed wide and bounded
  // before anything is allocated, and the buffer grows only with what came.
  if (chunk * kPackageChunks + rest > maxSize) return kFetchTooLarge;

  for (int i = 0; i < kPackageChunks; ++i) {
    size_t at = out->size();
    out->resize(at + chunk);
    if (int r = receive(out->data() + at, chunk, kFetchCut); r != kFetchOk) return r;
    if (progress) progress->fetch_add(1);
  }
  size_t at = out->size();
  out->resize(at + rest);
  if (int r = receive(out->data() + at, rest, kFetchCut); r != kFetchOk) return r;
  if (progress) progress->store(100);
  return kFetchOk;
}

namespace {

// What a file's fetch that failed makes of the download, and the console
// line that says so.
int RefusedFetch(int fetched, const std::string& path, bool signature) {
  const struct {
    int fetch;
    int download;
    const char* why;
  } causes[] = {
      {kFetchNoAnswer, kDownloadNoAnswer, "the server did not answer the request for"},
      {kFetchMissing, signature ? kDownloadNoSignature : kDownloadNoPackage,
       "the server has no file"},
      {kFetchTooLarge, signature ? kDownloadSignatureSize : kDownloadImpossibleSize,
       "the server announced an impossible size for"},
      {kFetchStalled, kDownloadStalled, "the transfer stalled during"},
      {kFetchCut, kDownloadCut, "the connection closed midway through"},
  };
  for (const auto& c : causes) {
    if (c.fetch != fetched) continue;
    Say((std::string(c.why) + " " + path + "; nothing was installed").c_str());
    return c.download;
  }
  return kDownloadNoAnswer;
}

}  // namespace

int DownloadPackage(UpdaterSession& s, int socket) {
  const StallRule& stall = s.settings.downloadStall;
  std::vector<uint8_t> package, signature;
  if (int r = FetchFile(socket, s.packagePath, kMaxPackageSize, stall, &s.progress, &package);
      r != kFetchOk)
    return RefusedFetch(r, s.packagePath, false);
  // Nothing downloaded runs or replaces the program unless its signer holds
  // the key the updater was configured with.
  const std::string signaturePath = s.packagePath + ".sig";
  if (int r = FetchFile(socket, signaturePath, kPackageSignatureSize, stall, nullptr, &signature);
      r != kFetchOk)
    return RefusedFetch(r, signaturePath, true);
  if (signature.size() != kPackageSignatureSize) {
    Say(("the signature " + signaturePath + " is not of a signature's size; nothing was installed")
            .c_str());
    return kDownloadSignatureSize;
  }
  if (!VerifyPackageSignature(s.settings.packageKey, package.data(), package.size(),
                              signature.data(), signature.size())) {
    Say("the package signature is not valid; nothing was installed");
    return kDownloadBadSignature;
  }

  // A run that is ending does not begin the install step; one that began
  // holds the run's end until it is done.
  std::lock_guard step(s.installStep);
  if (s.stopping.load()) return kDownloadStopped;
  int installed = InstallPackage(s, package, signature);
  if (installed != kDownloadOk) return installed;

  s.updateState.store(kUpdateInstalled);
  s.SetStatus(kStatusUpdateDone);
  return kDownloadOk;
}

int DownloadAndInstall(UpdaterSession& s) {
  // A product without a program or package name has nothing to fetch, now
  // or later.
  if (s.packagePath.empty() || s.executablePath.empty()) {
    s.SetStatus(kStatusNoPackage);
    return -2;
  }
  // A folder that cannot take the install is found out before the download.
  std::string obstacle = InstallObstacle(s);
  if (!obstacle.empty()) {
    Say((obstacle + "; nothing was downloaded").c_str());
    s.SetStatus(kStatusFolderRefuses);
    return -2;
  }
  UniqueSocket fd(ConnectToHost(s.settings.downloadHost, s.settings.downloadPort,
                                s.settings.connectTimeoutMs, s.settings.receiveTimeoutMs));
  if (!fd.valid()) {
    s.SetStatus(kStatusNetworkError);
    return -1;
  }
  if (int r = DownloadPackage(s, fd.get()); r != kDownloadOk) {
    s.SetStatus(DownloadStatusText(r));
    return -2;
  }
  return 0;
}
