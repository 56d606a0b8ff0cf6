/*
 * Turns GBK system paths into UTF-8 '/' paths through OsPath, which each function here calls
 * before its system call. The open calls add close-on-exec, and an interrupted open, write or read
 * (EINTR) is retried. ReplaceFileContents writes a temporary beside the target, syncs it and
 * renames it over, so the target is whole at any moment.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/gbk.h"
#include "platform/unique_fd.h"

std::string OsPath(std::string_view path) {
  std::string slashed;
  slashed.reserve(path.size());
  for (size_t i = 0; i < path.size();) {
    size_t n = GbkCharLength(path, i);
    if (n == 1 && path[i] == '\\') slashed.push_back('/');
    else slashed.append(path.substr(i, n));
    i += n;
  }
  // Pure ASCII paths come back as they are; one byte at 0x80 or above converts the whole string.
  for (unsigned char c : slashed)
    if (c >= 0x80) return GbkToUtf8(slashed);
  return slashed;
}

FILE* OpenFile(std::string_view path, const char* mode) {
  std::string m(mode);
  m.push_back('e');  // glibc: O_CLOEXEC
  return std::fopen(OsPath(path).c_str(), m.c_str());
}

int OpenFd(std::string_view path, int flags, int mode) {
  int fd;
  std::string os = OsPath(path);
  do {
    fd = ::open(os.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool MakeDirs(std::string_view path) {
  std::string os = OsPath(path);
  while (os.size() > 1 && os.back() == '/') os.pop_back();
  if (os.empty()) return false;
  // Each '/' and the end mark a prefix: "a/b/c" makes "a", "a/b", "a/b/c"; starting at 1 skips the
  // root of "/x". EEXIST is accepted, so the final stat decides, and an existing file at the path
  // gives false.
  for (size_t i = 1; i <= os.size(); ++i) {
    if (i < os.size() && os[i] != '/') continue;
    std::string level = os.substr(0, i);
    if (::mkdir(level.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return ::stat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PathExists(std::string_view path) {
  return ::access(OsPath(path).c_str(), F_OK) == 0;
}

bool IsDirectory(std::string_view path) {
  struct stat st;
  return ::stat(OsPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t FileLength(std::string_view path) {
  struct stat st;
  if (::stat(OsPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool RenameNoReplace(std::string_view from, std::string_view to) {
  return ::renameat2(AT_FDCWD, OsPath(from).c_str(), AT_FDCWD, OsPath(to).c_str(),
                     RENAME_NOREPLACE) == 0;
}

static bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ReplaceFileContents(std::string_view path, const void* data, size_t size) {
  std::string os = OsPath(path);
  mode_t mode = 0644;
  struct stat st;
  // The old mode bits, setuid and sticky included, carry over; a new file gets 0644.
  if (::stat(os.c_str(), &st) == 0) mode = st.st_mode & 07777;

  std::string tmp = os + std::string(kRewriteTemporaryMark) + "XXXXXX";
  // mkostemp rewrites the XXXXXX in place, so tmp then names the real temporary for rename and
  // unlink.
  UniqueFd fd(::mkostemp(tmp.data(), O_CLOEXEC));
  if (!fd.valid()) return false;
  bool ok = WriteAll(fd.get(), static_cast<const uint8_t*>(data), size) &&
            ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0;
  // Close runs even after a failed write, and a failed close fails the call too.
  ok = fd.Close() && ok;
  if (!ok || ::rename(tmp.c_str(), os.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The new name on the disk too: the replace has lasted once this returns.
  size_t cut = os.find_last_of('/');
  // "/x/y" gives "/x", "/a" gives "/", and a bare "a" gives ".".
  std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : os.substr(0, cut);
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A failed folder sync is ignored: the rename has already happened.
  if (dir.valid()) ::fsync(dir.get());
  return true;
}

bool ReadWholeFile(std::string_view path, std::string* out, size_t maxBytes) {
  UniqueFd fd(OpenFd(path, O_RDONLY));
  if (!fd.valid()) return false;
  // The old content is kept when the open fails and cleared only once it succeeds.
  out->clear();
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd.get(), buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) return true;
    // Going past maxBytes returns false with the part read so far left in out.
    if (out->size() + static_cast<size_t>(r) > maxBytes) return false;
    out->append(buf, static_cast<size_t>(r));
  }
}

bool RemoveFile(std::string_view path) { return ::unlink(OsPath(path).c_str()) == 0; }
