/*
 * Takes a non-blocking exclusive lock on the program folder; when that fails, it tells a lock held
 * by another updater apart from a folder that cannot be locked.
 */
#include "updater/single_instance.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "platform/workspace_lock.h"

UpdaterLockResult UpdaterInstanceLock::Acquire(const std::string& programDir) {
  if (fd_.valid()) return kUpdaterLockTaken;
  why_.clear();
  fd_ = LockPathExclusive(programDir, O_RDONLY | O_DIRECTORY);
  if (fd_.valid()) return kUpdaterLockTaken;
  if (errno == EWOULDBLOCK) {
    why_ = "another updater is running in " + programDir;
    return kUpdaterLockHeld;
  }
  why_ = "the program folder " + programDir + " cannot be locked (" + std::strerror(errno) + ")";
  return kUpdaterLockUnavailable;
}
