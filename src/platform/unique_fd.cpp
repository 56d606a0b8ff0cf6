#include "platform/unique_fd.h"

#include <unistd.h>

void UniqueFd::reset(int fd) {
  // close(2) is not retried after EINTR: on Linux the descriptor is gone
  // either way, and a retry could close one another thread just opened.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

bool UniqueFd::Close() {
  int fd = release();
  return fd >= 0 && ::close(fd) == 0;
}

bool CloseFile(UniqueFile& file) {
  FILE* f = file.release();
  return f != nullptr && std::fclose(f) == 0;
}
