#include "platform/workspace_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

namespace {

enum class LockTable : uint8_t { kHeld, kFree, kUnknown };

// Whether the kernel's table of locks lists a held flock on the inode. A
// waiter's line ("->") holds nothing. Only the inode number is compared:
// some file systems (btrfs) list another device number there than stat
// gives; another file system's lock on the same number would only show the
// folder as in use.
LockTable FlockTableHolds(ino_t inode) {
  UniqueFile table(std::fopen("/proc/locks", "re"));
  if (!table) return LockTable::kUnknown;
  char line[256];
  while (std::fgets(line, sizeof line, table.get())) {
    // "1: FLOCK  ADVISORY  WRITE 4242 fd:01:1048673 0 EOF"
    char type[16];
    unsigned major = 0, minor = 0;
    unsigned long long number = 0;
    if (std::sscanf(line, "%*d: %15s %*s %*s %*d %x:%x:%llu", type, &major, &minor, &number) != 4)
      continue;
    if (std::strcmp(type, "FLOCK") == 0 && number == inode) return LockTable::kHeld;
  }
  return LockTable::kFree;
}

}  // namespace

bool IsWorkspaceInUse(std::string_view folder) {
  struct stat st;
  if (::stat(OsPath(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Asked without taking the lock: a probe holding it even for a moment
  // would turn away an open of the workspace at that moment.
  switch (FlockTableHolds(st.st_ino)) {
    case LockTable::kHeld: return true;
    case LockTable::kFree: return false;
    case LockTable::kUnknown: break;
  }
  // No lock table to read (no /proc): the lock itself answers.
  return !LockPathExclusive(folder, O_RDONLY | O_DIRECTORY).valid();
}
