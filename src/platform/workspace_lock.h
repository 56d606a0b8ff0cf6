// The in-use mark of an open workspace: an exclusive flock on its folder,
// held for as long as the workspace is open. Another instance (or another
// opener in this one) sees the workspace as in use.
#pragma once

#include <string_view>

#include "platform/unique_fd.h"

class WorkspaceLock {
 public:
  WorkspaceLock() = default;
  WorkspaceLock(const WorkspaceLock&) = delete;
  WorkspaceLock& operator=(const WorkspaceLock&) = delete;
  ~WorkspaceLock() { Release(); }

  // Takes the lock without waiting. False when the folder is missing or
  // someone else holds it.
  bool Acquire(std::string_view folder);
  void Release();
  bool held() const { return fd_.valid(); }

 private:
  UniqueFd fd_;
};

// True when some holder has the folder's lock. A missing folder is not in
// use. Asks the kernel's lock table and never takes the lock itself, so it
// never makes an open of the workspace fail.
bool IsWorkspaceInUse(std::string_view folder);

// Opens path with flags (O_CLOEXEC added) and takes an exclusive flock on it
// without waiting: the descriptor, whose closing drops the lock, or none
// when it cannot be opened or someone else holds the lock; errno then says
// which (EWOULDBLOCK: held by another).
UniqueFd LockPathExclusive(std::string_view path, int flags, int mode = 0);
