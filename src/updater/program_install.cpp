#include "updater/program_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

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

// Makes the renames in the file's folder durable.
void SyncFolder(const std::string& file) {
  std::string folder = OsPath(file);
  size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

bool IsDecimal(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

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
  SyncFolder(swap->executablePath);
  return true;
}

void KeepNewProgram(const ProgramSwap& swap) {
  RemoveFile(swap.backupPath);
  SyncFolder(swap.executablePath);
}

bool RestoreOldProgram(const ProgramSwap& swap) {
  bool ok = swap.hadProgram
                ? ::rename(OsPath(swap.backupPath).c_str(), OsPath(swap.executablePath).c_str()) == 0
                : RemoveFile(swap.executablePath);
  SyncFolder(swap.executablePath);
  return ok;
}

bool IsPackageFileName(std::string_view name) {
  constexpr std::string_view kSuffix = ".BIN";
  if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix)
    return false;
  name.remove_suffix(kSuffix.size());
  size_t first = name.find('.');
  if (first == std::string_view::npos) return false;
  size_t second = name.find('.', first + 1);
  if (second == std::string_view::npos) return false;
  return IsDecimal(name.substr(0, first)) && IsDecimal(name.substr(first + 1, second - first - 1)) &&
         IsDecimal(name.substr(second + 1));
}

void CleanInterruptedInstall(const std::string& programDir, const std::string& executablePath,
                             const std::string& backupPath) {
  RemoveFile(executablePath + ".new");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(OsPath(programDir), ec)) {
    std::error_code typeError;
    if (entry.is_regular_file(typeError) && IsPackageFileName(entry.path().filename().string()))
      std::filesystem::remove(entry.path(), typeError);
  }
  if (!PathExists(backupPath)) return;
  // The swap is one rename, so the executable is whole whenever it exists;
  // only where it is missing is the backup the program to keep.
  if (PathExists(executablePath)) RemoveFile(backupPath);
  else ::rename(OsPath(backupPath).c_str(), OsPath(executablePath).c_str());
}
