#include "platform/workspace_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/files.h"

UniqueFd LockPathExclusive(std::string_view path, int flags, int mode) {
  UniqueFd fd(OpenFd(path, flags, mode));
  if (!fd.valid()) return fd;
  int r;
  do {
    r = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    int why = errno;
    fd.reset();
    errno = why;  // the caller may tell a held lock from a missing file
  }
  return fd;
}

bool WorkspaceLock::Acquire(std::string_view folder) {
  Release();
  fd_ = LockPathExclusive(folder, O_RDONLY | O_DIRECTORY);
  return fd_.valid();
}

void WorkspaceLock::Release() { fd_.reset(); }  // closing drops the flock

bool IsWorkspaceInUse(std::string_view folder) {
  if (!IsDirectory(folder)) return false;
  return !LockPathExclusive(folder, O_RDONLY | O_DIRECTORY).valid();
}
