/*
 * Keeps the start page's recent list in g_recentList, read and written whole as a scrambled file
 * at g_recentListPath. LoadRecentList creates the file when it is missing, then repairs the count
 * and string terminators after reading. AddRecentEntry and the flag refresh change memory only.
 * MoveRecentEntryToFront and DropMissingRecentEntries rebuild the list in a zeroed heap copy and
 * save it. Empty entries (no name or no path) act as holes that those rebuilds squeeze out.
 */
#include "storage/recent_workspaces.h"

#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/workspace_lock.h"
#include "storage/capacities.h"
#include "storage/scrambled_file.h"
#include "storage/workspace_header.h"

RecentList g_recentList;
std::string g_recentListPath;

namespace {

constexpr size_t kExtensionLength = 4;  // ".tqs"

// Bounds the stored count to 0..20 before it is used as a loop limit or slot index.
int ClampedCount() { return ClampTo<int32_t>(g_recentList.count, 0, kRecentEntryCount); }

void ClearEntryNames(RecentEntry* entry) {
  std::memset(entry->displayName, 0, sizeof entry->displayName);
  std::memset(entry->path, 0, sizeof entry->path);
}

}  // namespace

bool IsRecentEntryEmpty(const RecentEntry& entry) {
  return entry.displayName[0] == '\0' || entry.path[0] == '\0';
}

void ForgetRecentList() { std::memset(&g_recentList, 0, sizeof g_recentList); }

RecentResult LoadRecentList() {
  if (!PathExists(g_recentListPath)) {
    ForgetRecentList();
    // After a successful create, the file just written is read back below.
    if (SaveRecentList() != kRecentOk) return kRecentDefaults;
  }
  auto list = std::make_unique<RecentList>();  // 43 KB: not on the stack
  if (ReadScrambledFile(g_recentListPath, list.get(), sizeof *list) != kScrambledFileOk) {
    ForgetRecentList();
    return kRecentDefaults;
  }
  list->count = ClampTo<int32_t>(list->count, 0, kRecentEntryCount);
  for (RecentEntry& e : list->entries) {
    e.displayName[sizeof e.displayName - 1] = '\0';
    e.path[sizeof e.path - 1] = '\0';
  }
  g_recentList = *list;
  return kRecentOk;
}

RecentResult SaveRecentList() {
  return WriteScrambledFile(g_recentListPath, &g_recentList, sizeof g_recentList)
             ? kRecentOk
             : kRecentNotWritten;
}

int AddRecentEntry(std::string_view fileName, std::string_view path) {
  if (path.empty() || path.size() >= sizeof(RecentEntry::path)) return kRecentEntryRefused;
  // A name of four bytes or fewer would leave no stem once the extension is dropped. The cut
  // length then lands on a GBK character boundary, so the stem can come out shorter than the name
  // less four bytes.
  if (fileName.size() <= kExtensionLength) return kRecentEntryRefused;
  std::string_view stem =
      fileName.substr(0, GbkCutLength(fileName, fileName.size() - kExtensionLength));
  if (stem.empty()) return kRecentEntryRefused;

  int slot;
  // When the list is full, the new entry replaces slot 19, the last one: with count 20 the slot is
  // 19 and count stays 20. Otherwise it goes to slot count and count grows by one.
  if (g_recentList.count >= kRecentEntryCount) {
    slot = kRecentEntryCount - 1;
    g_recentList.count = kRecentEntryCount;
  } else {
    slot = ClampedCount();
    g_recentList.count = slot + 1;
  }
  RecentEntry& entry = g_recentList.entries[slot];
  GbkCopyToField(entry.displayName, sizeof entry.displayName, stem);
  std::memset(entry.path, 0, sizeof entry.path);
  // The path fits because its size was checked to be below sizeof path, which leaves the zeroed
  // last byte as terminator.
  std::memcpy(entry.path, path.data(), path.size());
  return slot;
}

int FindRecentEntry(std::string_view path) {
  int count = ClampedCount();
  for (int i = 0; i < count; ++i) {
    const RecentEntry& e = g_recentList.entries[i];
    if (FieldText(e.path, sizeof e.path) == path) return i;
  }
  return kNotFound;
}

RecentResult MoveRecentEntryToFront(int slot) {
  int count = ClampedCount();
  if (slot <= 0 || slot >= count || count < 2) return kRecentOk;

  auto moved = std::make_unique<RecentList>();  // zeroed
  moved->entries[0] = g_recentList.entries[slot];
  // Clearing the source slot keeps the loop below from copying it twice. The loop then copies the
  // other non-empty entries in order after it, so slot 2 of A,B,C gives C,A,B.
  ClearEntryNames(&g_recentList.entries[slot]);
  int filled = 1;
  for (int i = 0; i < kRecentEntryCount && filled < kRecentEntryCount; ++i)
    if (!IsRecentEntryEmpty(g_recentList.entries[i]))
      moved->entries[filled++] = g_recentList.entries[i];
  moved->count = g_recentList.count;
  g_recentList = *moved;
  return SaveRecentList();
}

RecentResult DropMissingRecentEntries() {
  int count = ClampedCount();
  if (count <= 0) return kRecentOk;
  bool cleared = false;
  for (int i = 0; i < count; ++i) {
    RecentEntry& e = g_recentList.entries[i];
    if (!PathExists(FieldText(e.path, sizeof e.path))) {
      ClearEntryNames(&e);
      cleared = true;
    }
  }
  if (!cleared) return kRecentOk;

  auto kept = std::make_unique<RecentList>();  // zeroed
  int n = 0;
  for (const RecentEntry& e : g_recentList.entries)
    if (!IsRecentEntryEmpty(e) && n < kRecentEntryCount) kept->entries[n++] = e;
  kept->count = n;
  g_recentList = *kept;
  return SaveRecentList();
}

RecentResult RefreshRecentFlags() {
  RecentResult result = kRecentOk;
  int count = ClampedCount();
  for (int i = 0; i < count; ++i) {
    RecentEntry& e = g_recentList.entries[i];
    std::string_view path = FieldText(e.path, sizeof e.path);
    // An open workspace holds the lock on its folder (the system's own test,
    // renaming the open header onto itself, does not fail here). The folder
    // follows the rule the opener's lock follows.
    e.inUse = IsWorkspaceInUse(WorkspaceFolderOfHeader(path)) ? 1 : 0;

    WorkspaceHeader header;
    if (ReadScrambledFile(path, &header, sizeof header) != kScrambledFileOk) {
      // Unknown: shown as unlocked, and the other entries still get fresh flags.
      e.passwordSet = 0;
      result = kRecentHeaderUnreadable;
      continue;
    }
    e.passwordSet =
        FieldText(header.viewLockPassword, sizeof header.viewLockPassword).empty() ? 0 : 1;
  }
  return result;
}
