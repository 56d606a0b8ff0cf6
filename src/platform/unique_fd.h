// Owners that close what they hold when they go out of scope: a descriptor
// (a file, a folder, a pipe end) or a socket, and a C stream. Where a failed
// close means lost data (the last writes of a file), Close and CloseFile
// close early and say so.
#pragma once

#include <cstdio>
#include <memory>
#include <utility>

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Lets go of the descriptor without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes the one held (if any) and holds fd instead.
  void reset(int fd = -1);
  // Closes now. False when nothing was held or the close failed.
  bool Close();

 private:
  int fd_ = -1;
};

// A socket is a descriptor like any other: closing it ends the connection.
using UniqueSocket = UniqueFd;

struct UniqueFileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using UniqueFile = std::unique_ptr<FILE, UniqueFileCloser>;

// Closes the stream now. False when nothing was held or its buffered writes
// did not reach the file.
bool CloseFile(UniqueFile& file);
