#include "updater/install_check.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/unique_fd.h"
#include "updater/install_marker.h"
#include "updater/program_install.h"

namespace {

std::string Because(int error) { return std::string(" (") + std::strerror(error) + ")"; }

// Whether a new file can be made in the folder. An unnamed file (O_TMPFILE)
// answers it without leaving a name behind if the run is killed; where the
// file system has none, the folder's permission is asked with our effective
// rights.
bool TakesNewFiles(const std::string& osFolder, int* error) {
  UniqueFd probe(::open(osFolder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (probe.valid()) return true;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    *error = errno;
    return false;
  }
  if (::faccessat(AT_FDCWD, osFolder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
  *error = errno;
  return false;
}

// An immutable or append-only file cannot be replaced, nor can a name in
// such a folder be removed or renamed over. A file system without these
// flags has none of them set.
bool IsLockedDown(const std::string& osPath) {
  UniqueFd fd(::open(osPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  int flags = 0;
  if (!fd.valid() || ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) != 0) return false;
  return (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

bool IsFree(const std::string& path) {
  struct stat st;
  return ::lstat(OsPath(path).c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

std::string InstallObstacle(const UpdaterSession& s) {
  const std::string programFolder = FolderOf(s.executablePath);
  const std::string configFolder = FolderOf(s.configPath);
  for (const std::string& folder : {programFolder, configFolder}) {
    if (IsLockedDown(folder))
      return "the folder " + folder + " is marked immutable or append-only";
    int error = 0;
    if (!TakesNewFiles(folder, &error))
      return "the folder " + folder + " cannot take new files" + Because(error);
  }
  for (const std::string& file : {s.executablePath, s.configPath})
    if (IsLockedDown(OsPath(file)))
      return file + " cannot be replaced: it is marked immutable or append-only";

  // The start removed every package and marker of the updater's own, so
  // whatever holds these names belongs to someone else and is not written
  // through or removed.
  std::string package = PackageFileFor(s.programDir, s.newVersion);
  for (const std::string& name : {package, MarkerFileFor(package)})
    if (!IsFree(name)) return name + " is in the way and is not the updater's own file";
  return {};
}
