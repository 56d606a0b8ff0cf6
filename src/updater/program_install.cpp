#include "updater/program_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/files.h"

namespace {

// A program that did not exist before is made runnable by its owner and
// readable by others, as a fresh build would be.
constexpr mode_t kNewProgramMode = 0755;

bool SyncFile(const std::string& path) {
  int fd = OpenFd(path, O_RDONLY);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  return (::close(fd) == 0) && ok;
}

void SyncFolder(const std::string& file) {
  std::string folder = OsPath(file);
  size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

bool InstallProgram(const std::string& newProgram, const std::string& executablePath,
                    const std::string& backupPath) {
  std::string osNew = OsPath(newProgram), osExe = OsPath(executablePath),
              osBackup = OsPath(backupPath);
  struct stat old;
  bool hadProgram = ::stat(osExe.c_str(), &old) == 0;
  mode_t mode = hadProgram ? (old.st_mode & 07777) : kNewProgramMode;

  bool ok = ::chmod(osNew.c_str(), mode) == 0 && SyncFile(newProgram);
  if (ok) {
    RemoveFile(backupPath);
    // The old program keeps its name until the rename below replaces it;
    // the backup is a second name for it, not a move.
    if (hadProgram && ::link(osExe.c_str(), osBackup.c_str()) != 0)
      std::printf("update: no backup of the old program could be made\n");
    ok = ::rename(osNew.c_str(), osExe.c_str()) == 0;
  }
  if (!ok) {
    RemoveFile(backupPath);
    return false;
  }
  SyncFolder(executablePath);
  RemoveFile(backupPath);
  return true;
}
