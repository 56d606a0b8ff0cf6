#include "platform/workspace_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

int LockPathExclusive(std::string_view path, int flags, int mode) {
  int fd = OpenFd(path, flags, mode);
  if (fd < 0) return -1;
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WorkspaceLock::Acquire(std::string_view folder) {
  Release();
  fd_ = LockPathExclusive(folder, O_RDONLY | O_DIRECTORY);
  return fd_ >= 0;
}

void WorkspaceLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the flock
  fd_ = -1;
}

bool IsWorkspaceInUse(std::string_view folder) {
  if (!IsDirectory(folder)) return false;
  int fd = LockPathExclusive(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return true;
  ::close(fd);
  return false;
}
