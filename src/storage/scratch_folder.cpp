/*
 * Creates the scratch folder under the private temp root, and sets g_scratchDir only once the
 * folder passes its checks.
 */
#include "storage/scratch_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/dirs.h"
#include "platform/files.h"

std::string g_scratchDir;

int CreateScratchFolder() {
  g_scratchDir.clear();
  const std::string root = PrivateTempRoot();
  if (root.empty()) return -1;
  const std::string folder = root + "/" + kScratchFolderName;
  const std::string os = OsPath(folder);
  ::mkdir(os.c_str(), 0700);  // an existing folder is checked below
  struct stat st;
  // lstat rather than stat, so a symbolic link at the name fails S_ISDIR; the 077 mask rejects any
  // group or other permission bits.
  if (::lstat(os.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return -1;
  g_scratchDir = folder + "/";
  return 0;
}
