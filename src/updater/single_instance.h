// One updater at a time per program folder: an exclusive flock on the folder
// itself (no lock file is left behind), held for as long as the lock object
// lives (for the program, until the process ends).
#pragma once

#include <string>

#include "platform/unique_fd.h"

enum UpdaterLockResult : int32_t {
  kUpdaterLockTaken = 0,
  kUpdaterLockHeld = -1,         // another updater holds it
  kUpdaterLockUnavailable = -2,  // the folder cannot be opened to lock it
};

class UpdaterInstanceLock {
 public:
  // Takes the lock without waiting. Anything but kUpdaterLockTaken comes
  // with why() set to a sentence for the console.
  UpdaterLockResult Acquire(const std::string& programDir);
  const std::string& why() const { return why_; }

 private:
  UniqueFd fd_;
  std::string why_;
};
