// "table.cfg": the recently used workspaces shown on the start page, most
// recent first. A scrambled 43604-byte record; main thread only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "storage/utilities.h"

static_assert(std::endian::native == std::endian::little);

constexpr int kRecentEntryCount = 20;

#pragma pack(push, 1)
struct RecentEntry {
  uint8_t passwordSet;    // the header's view-lock password is not empty
  uint8_t inUse;          // another holder has the workspace open
  uint8_t reserved[2];
  char displayName[128];  // header file name without its extension
  char path[2048];        // full path of the ".tqs" header file
};
struct RecentList {
  int32_t count;  // entries in use, 0..20
  RecentEntry entries[kRecentEntryCount];
};
#pragma pack(pop)
static_assert(offsetof(RecentEntry, passwordSet) == 0);
static_assert(offsetof(RecentEntry, inUse) == 1);
static_assert(offsetof(RecentEntry, reserved) == 2);
static_assert(offsetof(RecentEntry, displayName) == 4);
static_assert(offsetof(RecentEntry, path) == 132);
static_assert(sizeof(RecentEntry) == 2180);
static_assert(offsetof(RecentList, count) == 0);
static_assert(offsetof(RecentList, entries) == 4);
static_assert(sizeof(RecentList) == 43604);

// The flags are stored like the rest but mean something only after
// RefreshRecentFlags at start-up.
extern RecentList g_recentList;
// Empties the list in memory (the file is untouched): no entry, count 0.
void ForgetRecentList();
// "%s\table.cfg" of the program folder; formed by main at start-up.
extern std::string g_recentListPath;

// Results of the recent-list operations. Nothing stores or sends these
// numbers; callers compare names.
enum RecentResult : int32_t {
  kRecentOk = 0,
  kRecentDefaults = -1,          // "table.cfg" cannot be read, unscrambled or created: empty list
  kRecentNotWritten = -2,        // "table.cfg" could not be written (the old one stays)
  kRecentEntryRefused = -3,      // the path does not fit its field or the display name is empty
  kRecentHeaderUnreadable = -4,  // a listed workspace header cannot be read
};

// An entry is empty when its displayName or its path is empty.
bool IsRecentEntryEmpty(const RecentEntry& entry);

// Creates "table.cfg" with an empty list when it is missing, then reads it
// (count kept within 0..20, text fields terminated). A file that cannot be
// read or unscrambled leaves an empty list and is not overwritten.
// kRecentOk when read or created, else kRecentDefaults.
RecentResult LoadRecentList();
// Rewrites "table.cfg" whole. kRecentOk or kRecentNotWritten.
RecentResult SaveRecentList();

// Stores (file name, path) in slot count, or in slot 19 over the oldest entry
// when the list is full; the display name is the file name less its last 4
// bytes (the extension). The slot's flags keep what they held. Does not save.
// The slot, or kRecentEntryRefused (nothing stored) when the path does not
// fit its field (2047 bytes) or the display name would be empty.
int AddRecentEntry(std::string_view fileName, std::string_view path);

// The first of the first count entries whose path equals path byte for byte
// (case-sensitive), or kNotFound.
int FindRecentEntry(std::string_view path);

// Makes entry slot the first, the others keeping their order, and saves.
// Nothing happens (and nothing is written) for slot 0, a slot outside the
// first count entries, or a list of fewer than 2 entries. kRecentOk, or
// kRecentNotWritten when the save failed.
RecentResult MoveRecentEntryToFront(int slot);

// Removes the entries whose header file no longer exists, keeping the order
// of the others, and saves when anything was removed. kRecentOk, or
// kRecentNotWritten when that save failed.
RecentResult DropMissingRecentEntries();

// Sets inUse (the workspace folder's lock is held) and passwordSet (the
// header holds a view-lock password) of each of the first count entries.
// Does not save. An entry whose header cannot be read gets passwordSet 0 and
// the pass goes on with the next; the result is then
// kRecentHeaderUnreadable, else kRecentOk.
RecentResult RefreshRecentFlags();
