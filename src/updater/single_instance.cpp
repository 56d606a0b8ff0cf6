#include "updater/single_instance.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/workspace_lock.h"
#include "updater/product_table.h"

UpdaterInstanceLock::~UpdaterInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool UpdaterInstanceLock::Acquire(const std::string& programDir) {
  if (fd_ >= 0) return true;
  fd_ = LockPathExclusive(ProgramFilePath(programDir, kUpdaterLockName),
                          O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
  return fd_ >= 0;
}
