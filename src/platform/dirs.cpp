#include "platform/dirs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/gbk.h"

std::string CurrentDirectory() {
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return ".";
  return Utf8ToGbk(buf);
}

// Taken before main runs, so every reader sees the folder the program was
// started in whatever it reads first.
std::string g_programDir = CurrentDirectory();

std::string ExecutableDir() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return g_programDir;
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  exe.resize(slash == 0 ? 1 : slash);
  return Utf8ToGbk(exe);
}

static bool IsPrivateFolder(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::string PrivateTempRoot() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime == '/' && IsPrivateFolder(runtime)) return Utf8ToGbk(runtime);
  std::string root = "/tmp/tessaly-" + std::to_string(::getuid());
  ::mkdir(root.c_str(), 0700);  // fails harmlessly when it exists; checked below
  return IsPrivateFolder(root) ? root : std::string();
}
