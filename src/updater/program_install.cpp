#include "updater/program_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/unique_fd.h"

namespace {

// A program that did not exist before is made runnable by its owner and
// readable by others, as a fresh build would be.
constexpr mode_t kNewProgramMode = 0755;

bool SyncFile(const std::string& path) {
  UniqueFd fd(OpenFd(path, O_RDONLY));
  return fd.valid() && ::fsync(fd.get()) == 0 && fd.Close();
}

}  // namespace

std::string FolderOf(const std::string& file) {
  std::string folder = OsPath(file);
  size_t slash = folder.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
}

void SyncFolderOf(const std::string& file) {
  UniqueFd fd(::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

bool PutProgramInPlace(const std::string& newProgram, ProgramSwap* swap) {
  std::string osNew = OsPath(newProgram), osExe = OsPath(swap->executablePath),
              osBackup = OsPath(swap->backupPath);
  struct stat old;
  swap->hadProgram = ::stat(osExe.c_str(), &old) == 0;
  mode_t mode = swap->hadProgram ? (old.st_mode & 07777) : kNewProgramMode;

  if (::chmod(osNew.c_str(), mode) != 0 || !SyncFile(newProgram)) return false;
  RemoveFile(swap->backupPath);
  // Without a backup the step could not be undone, so it does not start.
  if (swap->hadProgram && ::link(osExe.c_str(), osBackup.c_str()) != 0) return false;
  if (::rename(osNew.c_str(), osExe.c_str()) != 0) {
    RemoveFile(swap->backupPath);
    return false;
  }
  SyncFolderOf(swap->executablePath);
  return true;
}

void KeepNewProgram(const ProgramSwap& swap) {
  RemoveFile(swap.backupPath);
  SyncFolderOf(swap.executablePath);
}

bool RestoreOldProgram(const ProgramSwap& swap) {
  bool ok = swap.hadProgram
                ? ::rename(OsPath(swap.backupPath).c_str(), OsPath(swap.executablePath).c_str()) == 0
                : RemoveFile(swap.executablePath);
  SyncFolderOf(swap.executablePath);
  return ok;
}
