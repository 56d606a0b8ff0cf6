#include "storage/repair_backup.h"


#include <ctime>
#include <mutex>
#include <set>

#include "platform/clock.h"
#include "platform/files.h"
#include "storage/object_key.h"
#include "storage/store_file.h"

namespace {

struct RepairSet {
  std::mutex lock;
  std::string root;    // the workspace folder the set belongs to
  std::string folder;  // made on first use; ends with a separator
  std::set<std::string, std::less<>> kept;
};

RepairSet& Set() {
  static RepairSet set;
  return set;
}

// A set belongs to one workspace: another one open starts a new set.
void FollowWorkspaceLocked(RepairSet& set) {
  if (set.root == g_workspaceRoot) return;
  set.root = g_workspaceRoot;
  set.folder.clear();
  set.kept.clear();
}

// The set's folder, made on first use. Two opens in one second get two
// folders: the second takes a suffix.
const std::string& FolderLocked(RepairSet& set) {
  FollowWorkspaceLocked(set);
  if (!set.folder.empty()) return set.folder;
  struct tm now = LocalTimeNow();
  std::string base = FormatText("%srepair\\%04d_%02d_%02d_%02d%02d%02d", g_workspaceRoot.c_str(),
                                now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
                                now.tm_min, now.tm_sec);
  std::string folder = base;
  for (int n = 2; PathExists(folder); ++n) folder = FormatText("%s_%d", base.c_str(), n);
  if (MakeDirs(folder)) set.folder = folder + "\\";
  return set.folder;
}

// The folder part of a relative path. Relative paths are built from
// digits, names and separators, so a byte-wise search finds the last one.
std::string_view ParentOf(std::string_view relative) {
  size_t cut = relative.find_last_of("\\/");
  return cut == std::string_view::npos ? std::string_view() : relative.substr(0, cut + 1);
}

// Puts a copy into the set so that it appears under its name only whole:
// written to a temporary beside it, synced and renamed, then the folder
// synced (ReplaceFileContents), before the caller rewrites the original. A
// kill half-way leaves a temporary ("name.tmp~XXXXXX"), never an empty or cut
// file that looks kept; the next open removes it.
bool WriteCopy(const std::string& copy, const std::string& bytes) {
  if (g_storeCreateFault && g_storeCreateFault(copy)) return false;
  return ReplaceFileContents(copy, bytes.data(), bytes.size());
}

// Where a file's copy goes in the set: under its path in the workspace, or,
// for the header that lies beside the workspace folder, under its own name
// at the top of the set.
std::string_view PathInSet(std::string_view path) {
  std::string_view relative = PathInWorkspace(path);
  if (relative.size() < path.size()) return relative;
  size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

void BeginRepairSet() {
  RepairSet& set = Set();
  std::lock_guard guard(set.lock);
  set.root.clear();
  set.folder.clear();
  set.kept.clear();
}

bool BackUpBeforeRepair(std::string_view path) {
  RepairSet& set = Set();
  std::lock_guard guard(set.lock);
  FollowWorkspaceLocked(set);
  if (set.kept.count(path)) return true;
  std::string original;
  // The file as the store holds it: a write of it still queued is what
  // the mend rewrites.
  if (!ReadStoreFile(path, &original)) return !StoreFileExists(path);  // nothing there to keep
  const std::string& folder = FolderLocked(set);
  if (folder.empty()) return false;
  std::string_view relative = PathInSet(path);
  std::string parent = folder + std::string(ParentOf(relative));
  if (!MakeDirs(parent) || !WriteCopy(folder + std::string(relative), original))
    return false;
  set.kept.emplace(path);
  return true;
}

void NoteRepair(std::string_view what, std::string_view path) {
  RepairSet& set = Set();
  std::lock_guard guard(set.lock);
  const std::string& folder = FolderLocked(set);
  if (folder.empty()) return;
  FileHandle notes(OpenFile(folder + "notes.txt", "ab"));
  if (!notes) return;
  std::string line = std::string(what) + ": " + std::string(PathInSet(path)) + "\n";
  std::fwrite(line.data(), 1, line.size(), notes.get());
}

std::string_view PathInWorkspace(std::string_view path) {
  std::string_view root = g_workspaceRoot;
  if (path.substr(0, root.size()) == root) path.remove_prefix(root.size());
  return path;
}

std::string RepairSetFolder() {
  RepairSet& set = Set();
  std::lock_guard guard(set.lock);
  return set.root == g_workspaceRoot ? set.folder : std::string();
}

namespace {

std::string UntoldPath() {
  return g_workspaceRoot + "repair\\" + std::string(kUntoldRepairsFile);
}

}  // namespace

uint8_t UntoldRepairs() {
  std::string held;
  if (!ReadWholeFile(UntoldPath(), &held, 64)) return 0;
  uint8_t what = 0;
  if (held.find("header") != std::string::npos) what |= kUntoldHeaderReset;
  if (held.find("files") != std::string::npos) what |= kUntoldFilesDamaged;
  return what;
}

bool RememberUntoldRepair(UntoldRepair what) {
  const uint8_t after = UntoldRepairs() | what;
  std::string text;
  if (after & kUntoldHeaderReset) text += "header\n";
  if (after & kUntoldFilesDamaged) text += "files\n";
  return MakeDirs(g_workspaceRoot + "repair") &&
         ReplaceFileContents(UntoldPath(), text.data(), text.size());
}

void UntoldRepairsTold() { RemoveFile(UntoldPath()); }
