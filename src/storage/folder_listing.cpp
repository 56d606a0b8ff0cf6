#include "storage/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/files.h"

namespace {

struct Listing {
  int error = 0;  // errno of a folder that could not be read, else 0
  std::unordered_set<std::string> names;
};

struct Listings {
  std::mutex lock;
  bool active = false;
  std::unordered_map<std::string, Listing> folders;  // by OS folder path
};

Listings& All() {
  static Listings listings;
  return listings;
}

// Splits an OS path at its last separator.
void Split(const std::string& os, std::string* folder, std::string* name) {
  size_t cut = os.find_last_of('/');
  *folder = cut == std::string::npos ? std::string(".") : os.substr(0, cut);
  *name = cut == std::string::npos ? os : os.substr(cut + 1);
}

const Listing& ListingOfLocked(Listings& all, const std::string& folder) {
  auto found = all.folders.find(folder);
  if (found != all.folders.end()) return found->second;
  Listing& listing = all.folders[folder];
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) {
    listing.error = errno;
    return listing;
  }
  while (const dirent* entry = ::readdir(dir.get())) listing.names.emplace(entry->d_name);
  return listing;
}

// 1 present, 0 absent (also when its folder is), -1 when the folder could
// not be read for another reason (then the file system is asked) or no
// scope is open.
int Lookup(std::string_view path) {
  Listings& all = All();
  std::string folder, name;
  Split(OsPath(path), &folder, &name);
  std::lock_guard guard(all.lock);
  if (!all.active) return -1;
  const Listing& listing = ListingOfLocked(all, folder);
  if (listing.error == ENOENT || listing.error == ENOTDIR) return 0;
  if (listing.error != 0) return -1;
  return listing.names.count(name) ? 1 : 0;
}

}  // namespace

FolderListingScope::FolderListingScope() {
  Listings& all = All();
  std::lock_guard guard(all.lock);
  all.folders.clear();
  all.active = true;
}

FolderListingScope::~FolderListingScope() {
  Listings& all = All();
  std::lock_guard guard(all.lock);
  all.active = false;
  all.folders.clear();
}

bool ListedPathExists(std::string_view path) {
  int listed = Lookup(path);
  return listed < 0 ? PathExists(path) : listed == 1;
}

bool ListedPathIsMissing(std::string_view path) {
  if (path.empty()) return true;  // a key without a path rule names no file
  int listed = Lookup(path);
  if (listed >= 0) return listed == 0;
  struct stat st;
  if (::stat(OsPath(path).c_str(), &st) == 0) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

bool ListedRenameNoReplace(std::string_view from, std::string_view to) {
  bool moved = RenameNoReplace(from, to);
  if (!moved) return false;
  Listings& all = All();
  std::lock_guard guard(all.lock);
  if (!all.active) return true;
  std::string folder, name;
  Split(OsPath(from), &folder, &name);
  auto gone = all.folders.find(folder);
  if (gone != all.folders.end()) gone->second.names.erase(name);
  Split(OsPath(to), &folder, &name);
  auto came = all.folders.find(folder);
  if (came != all.folders.end()) came->second.names.insert(name);
  return true;
}
