/*
 * Builds, writes and finds the install markers. A marker's name is derived from its version:
 * PackageFileFor gives the package name, and MarkerFileFor appends ".mark" to it.
 * FindInstallMarkers scans the program folder, reads each candidate through ReadMarkerFile, and
 * keeps it only when its name matches the one its own version yields. WriteInstallMarker creates a
 * marker once, syncing both the file and its folder.
 */
#include "updater/install_marker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "platform/unique_fd.h"
#include "updater/product_table.h"
#include "updater/program_install.h"

namespace {

constexpr std::string_view kMarkerSuffix = ".mark";

// The marker's bytes, when path is a regular file (not a link) of exactly
// the marker's size that starts with its magic.
bool ReadMarkerFile(const std::string& path, InstallMarker* marker) {
  // With O_NOFOLLOW a link fails to open. O_NONBLOCK keeps the open from waiting on a FIFO, which
  // fstat then rejects as not regular.
  UniqueFd fd(OpenFd(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
  struct stat st;
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      st.st_size != static_cast<off_t>(sizeof(InstallMarker)))
    return false;
  // A short read rejects the file just as a wrong size does.
  if (::pread(fd.get(), marker, sizeof *marker, 0) != static_cast<ssize_t>(sizeof *marker))
    return false;
  return std::memcmp(marker->magic, kInstallMarkerMagic, sizeof marker->magic) == 0;
}

}  // namespace

InstallMarker MakeInstallMarker(int32_t productIndex, const ProductVersion& version,
                                uint64_t packageSize, const std::vector<uint8_t>& signature) {
  InstallMarker m{};
  std::memcpy(m.magic, kInstallMarkerMagic, sizeof m.magic);
  m.productIndex = static_cast<uint32_t>(productIndex);
  m.major = version.major;
  m.minor = version.minor;
  m.build = version.build;
  m.packageSize = packageSize;
  // A longer signature is cut to the field. A shorter one leaves the remaining bytes zero from
  // m{}.
  std::copy_n(signature.begin(), std::min(signature.size(), sizeof m.signature), m.signature);
  return m;
}

ProductVersion MarkerVersion(const InstallMarker& marker) {
  return {marker.major, marker.minor, marker.build};
}

std::string PackageFileFor(const std::string& programDir, const ProductVersion& version) {
  char name[48];
  // Version 2.10.7 gives "2.10.7.BIN". The largest name, three 10-digit numbers plus dots and
  // ".BIN", is 36 bytes, so it fits in 48.
  std::snprintf(name, sizeof name, "%u.%u.%u.BIN", version.major, version.minor, version.build);
  return ProgramFilePath(programDir, name);
}

std::string MarkerFileFor(const std::string& packageFile) {
  return packageFile + std::string(kMarkerSuffix);
}

bool WriteInstallMarker(const std::string& path, const InstallMarker& marker) {
  // O_EXCL: an existing file, or a link planted under the name, is never
  // written through.
  UniqueFd fd(OpenFd(path, O_WRONLY | O_CREAT | O_EXCL, 0644));
  if (!fd.valid()) return false;
  bool ok = ::write(fd.get(), &marker, sizeof marker) == static_cast<ssize_t>(sizeof marker) &&
            ::fsync(fd.get()) == 0;
  // A failed close counts as a failed write, too.
  ok = fd.Close() && ok;
  if (!ok) {
    // Removes the partial file, so no truncated marker is left behind.
    RemoveFile(path);
    return false;
  }
  // The marker must be on disk before the files it vouches for.
  SyncFolderOf(path);
  return true;
}

std::vector<FoundMarker> FindInstallMarkers(const std::string& programDir) {
  std::vector<FoundMarker> found;
  std::error_code ec;
  // With the error_code form, a folder that cannot be opened yields no markers instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(OsPath(programDir), ec)) {
    std::string name = entry.path().filename().string();
    // The name must be longer than ".mark" and end with it.
    if (name.size() <= kMarkerSuffix.size() ||
        name.compare(name.size() - kMarkerSuffix.size(), kMarkerSuffix.size(), kMarkerSuffix) != 0)
      continue;
    FoundMarker m;
    m.markerFile = ProgramFilePath(programDir, name.c_str());
    if (!ReadMarkerFile(m.markerFile, &m.marker)) continue;
    m.packageFile = PackageFileFor(programDir, MarkerVersion(m.marker));
    // The name must be the one the marker's own version gives.
    if (MarkerFileFor(m.packageFile) != m.markerFile) continue;
    found.push_back(std::move(m));
  }
  return found;
}
