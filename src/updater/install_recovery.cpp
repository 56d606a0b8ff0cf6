#include "updater/install_recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/files.h"
#include "platform/unique_fd.h"
#include "storage/scrambled_file.h"
#include "updater/install_marker.h"
#include "updater/package_download.h"
#include "updater/package_signature.h"
#include "updater/package_unpack.h"
#include "updater/program_install.h"

namespace {

struct FileId {
  bool exists = false;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
};

FileId IdOf(const std::string& path) {
  struct stat st;
  if (::lstat(OsPath(path).c_str(), &st) != 0) return {};
  return {true, S_ISREG(st.st_mode), st.st_dev, st.st_ino, st.st_size};
}

bool SameFile(const FileId& a, const FileId& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

bool SameContents(const std::string& a, const std::string& b) {
  UniqueFile fa(OpenFile(a, "rb")), fb(OpenFile(b, "rb"));
  if (!fa || !fb) return false;
  std::vector<char> ba(65536), bb(65536);
  for (;;) {
    size_t na = std::fread(ba.data(), 1, ba.size(), fa.get());
    size_t nb = std::fread(bb.data(), 1, bb.size(), fb.get());
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) return false;
    if (na == 0) return std::ferror(fa.get()) == 0 && std::ferror(fb.get()) == 0;
  }
}

// The marker's package file as the step wrote it: a regular file (never a
// link) no longer than the package the marker describes.
bool IsOwnPackage(const FoundMarker& m) {
  FileId id = IdOf(m.packageFile);
  return id.regular && static_cast<uint64_t>(id.size) <= m.marker.packageSize;
}

// True when the program in place is exactly what the marker's package,
// whole and signed with the package key, unpacks to.
bool ProvesProgram(const UpdaterSession& s, const FoundMarker& m) {
  if (!IsOwnPackage(m) || m.marker.packageSize > kMaxPackageSize ||
      static_cast<uint64_t>(IdOf(m.packageFile).size) != m.marker.packageSize)
    return false;
  std::string package;
  if (!ReadWholeFile(m.packageFile, &package, kMaxPackageSize) ||
      !VerifyPackageSignature(s.settings.packageKey,
                              reinterpret_cast<const uint8_t*>(package.data()), package.size(),
                              m.marker.signature, sizeof m.marker.signature))
    return false;
  std::string unpacked = s.executablePath + ".new";
  bool same = UnpackPackage(m.packageFile, unpacked) == kUnpackOk &&
              SameContents(unpacked, s.executablePath);
  RemoveFile(unpacked);
  return same;
}

// Records version in record t of "config.cfg" (and of the session's image)
// unless it is there already. False when it could not be written.
bool RecordVersion(UpdaterSession& s, const ProductVersion& version) {
  ConfigImage image;
  std::memcpy(image, s.configImage, sizeof image);
  uint8_t* record = ProductRecordAt(image, s.productIndex);
  if (record == nullptr) return false;
  if (SameVersion(ReadRecordVersion(record), version)) return true;
  WriteRecordVersion(record, version);
  if (!WriteConfigImage(s.configPath, image)) return false;
  std::memcpy(s.configImage, image, sizeof image);
  return true;
}

// What follows "config.cfg.tmp~" in a temporary of ReplaceFileContents.
bool IsTemporarySuffix(std::string_view suffix) {
  if (suffix.size() != kRewriteTemporaryRandomLength) return false;
  for (unsigned char c : suffix)
    if (!std::isalnum(c)) return false;
  return true;
}

// Temporaries that a version write cut short left beside "config.cfg":
// "config.cfg.tmp~XXXXXX", empty, shorter than a whole configuration file
// (cut in the middle of its write, which a kill can end between any two
// pages of it), or holding the configuration with the version of
// one of the interrupted steps in record t. A user's copy of the
// configuration is whole and holds the version it was copied at, and stays.
void RemoveConfigTemporaries(const UpdaterSession& s, const std::vector<FoundMarker>& markers) {
  if (markers.empty()) return;  // no step was under way: nothing here is ours
  const std::string folder = FolderOf(s.configPath);
  const std::string osConfig = OsPath(s.configPath);
  const std::string configName = osConfig.substr(osConfig.rfind('/') + 1);
  const std::string prefix = configName + std::string(kRewriteTemporaryMark);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0 ||
        !IsTemporarySuffix(std::string_view(name).substr(prefix.size())))
      continue;
    std::string path = s.configPath + name.substr(configName.size());  // "<config>.tmp~XXXXXX"
    FileId id = IdOf(path);
    if (!id.regular) continue;
    bool ours = id.size < static_cast<off_t>(ScrambledContainerSize(sizeof(ConfigImage)));
    ConfigImage image;
    if (!ours && ReadConfigImage(path, image) == 0 && image[0] == s.configImage[0]) {
      const uint8_t* record = ProductRecordAt(image, s.productIndex);
      for (const FoundMarker& m : markers)
        if (record && SameVersion(ReadRecordVersion(record), MarkerVersion(m.marker))) ours = true;
    }
    if (ours) RemoveFile(path);
  }
}

void Say(const std::string& text) {
  std::printf("update: %s\n", text.c_str());
  std::fflush(stdout);
}

std::string VersionText(const ProductVersion& v) {
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.build);
}

}  // namespace

void RecoverInterruptedInstall(UpdaterSession& s) {
  std::vector<FoundMarker> markers = FindInstallMarkers(s.programDir);
  // The unpacked program and the backup are the updater's only while a
  // marker of this product says its step was under way. Without one, files
  // of those names are someone else's, and a start leaves them be.
  const bool stepUnderWay = std::any_of(markers.begin(), markers.end(), [&](const FoundMarker& m) {
    return static_cast<int32_t>(m.marker.productIndex) == s.productIndex;
  });

  const FoundMarker* proven = nullptr;
  bool finished = false;
  if (stepUnderWay) {
    RemoveFile(s.executablePath + ".new");
    for (const FoundMarker& m : markers)
      if (!proven && static_cast<int32_t>(m.marker.productIndex) == s.productIndex &&
          ProvesProgram(s, m))
        proven = &m;
    finished = proven != nullptr && RecordVersion(s, MarkerVersion(proven->marker));

    FileId program = IdOf(s.executablePath), backup = IdOf(s.backupPath);
    if (backup.exists) {
      // The swap is one rename, so the program is whole whenever it exists.
      // Two names of one file: the swap never happened.
      if (program.exists && (SameFile(program, backup) || finished)) {
        RemoveFile(s.backupPath);
      } else if (::rename(OsPath(s.backupPath).c_str(), OsPath(s.executablePath).c_str()) == 0) {
        if (program.exists)
          Say("an interrupted install was taken back; the old program is in place again");
      }
    }
  }
  if (finished)
    Say("an interrupted install of " + VersionText(MarkerVersion(proven->marker)) +
        " was completed");

  RemoveConfigTemporaries(s, markers);
  // The marker goes last: while it is there, its package is known as ours.
  for (const FoundMarker& m : markers) {
    if (IsOwnPackage(m)) RemoveFile(m.packageFile);
    RemoveFile(m.markerFile);
  }
  SyncFolderOf(s.executablePath);
}
