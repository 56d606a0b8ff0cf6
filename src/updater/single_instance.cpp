#include "updater/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "updater/product_table.h"

UpdaterInstanceLock::~UpdaterInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool UpdaterInstanceLock::Acquire(const std::string& programDir) {
  if (fd_ >= 0) return true;
  int fd = OpenFd(ProgramFilePath(programDir, kUpdaterLockName), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}
