// One updater at a time per program folder: an exclusive flock on
// "update.lock" there, held for as long as the lock object lives (for the
// program, until the process ends).
#pragma once

#include <string>

constexpr const char* kUpdaterLockName = "update.lock";

class UpdaterInstanceLock {
 public:
  UpdaterInstanceLock() = default;
  UpdaterInstanceLock(const UpdaterInstanceLock&) = delete;
  UpdaterInstanceLock& operator=(const UpdaterInstanceLock&) = delete;
  ~UpdaterInstanceLock();

  // Takes the lock without waiting; false when another updater holds it or
  // the lock file cannot be opened.
  bool Acquire(const std::string& programDir);

 private:
  int fd_ = -1;
};
