// The load's check of the timeline against the loaded cases.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/entry_list.h"
#include "storage/frame_board.h"
#include "storage/timeline.h"
#include "storage/workspace_load_mend.h"

namespace {

// The node header (size, -1 pair, own key, stamp, name) ends here.
constexpr size_t kMonthHeaderBytes = 360;

// The loaded cases of each month, by month index year * 12 + month.
using CasesByMonth = std::map<int, std::vector<NodeRef>>;

CasesByMonth LoadedCasesByMonth() {
  CasesByMonth cases;
  ForEachLoadedCase([&](const NodeRef& ref, const CaseRecord* record) {
    const ObjectKey& key = record->ownKey;
    if (key.year < kTimelineYears && key.month >= 1 && key.month <= 12)
      cases[key.year * 12 + key.month].push_back(ref);
  });
  return cases;
}

// A month from what a cut file still holds: its node header when that is
// whole, and the entries that lie whole in it within the count it holds
// (none when the count itself was cut off); a new header otherwise.
std::unique_ptr<TimelineMonth> MonthFromPrefix(const std::string& held, int year, int month) {
  auto record = std::make_unique<TimelineMonth>();
  std::memcpy(record.get(), held.data(), std::min(held.size(), sizeof *record));
  if (held.size() < kMonthHeaderBytes || record->recordSize != kTimelineMonthSize) {
    ObjectKey key{};
    key.year = static_cast<uint16_t>(year);
    key.month = static_cast<uint8_t>(month);
    std::memset(record.get(), 0, sizeof *record);
    InitTimelineMonth(record.get(), &key);
    return record;
  }
  uint32_t whole = 0;
  if (held.size() >= static_cast<size_t>(kTimelineEntriesOffset))
    whole = static_cast<uint32_t>((held.size() - kTimelineEntriesOffset) / sizeof(ObjectKey));
  uint32_t count = std::min(record->entryCount, whole);
  count = CountOfStoredEntries(record->entries, count, kTimelineEntries);
  std::memset(&record->entries[count], 0, sizeof(ObjectKey) * (kTimelineEntries - count));
  record->entryCount = count;
  SanitiseTimelineMonth(record.get());
  return record;
}

// Appends the loaded cases the month does not list yet, in the order they
// were made (the entries' order; cases made in one second keep their order
// on the boards).
void AppendMissingCases(TimelineMonth* record, std::vector<NodeRef> cases) {
  std::unordered_set<uint64_t> listed;
  for (uint32_t i = 0; i < record->entryCount; ++i)
    listed.insert(TimelineEntryMatchKey(record->entries[i]));
  std::stable_sort(cases.begin(), cases.end(), [](const NodeRef& a, const NodeRef& b) {
    return ObjectTimeKey(GetCaseRecord(a)->ownKey) < ObjectTimeKey(GetCaseRecord(b)->ownKey);
  });
  for (const NodeRef& ref : cases) {
    if (record->entryCount >= kTimelineEntries) return;
    const ObjectKey& key = GetCaseRecord(ref)->ownKey;
    if (!listed.insert(TimelineEntryMatchKey(key)).second) continue;
    ObjectKey entry = key;
    // Bytes 2 and 6..9 carry nothing in an entry.
    entry.anchorKind = 0;
    entry.order = 0;
    entry.tag = 0;
    record->entries[record->entryCount++] = entry;
  }
}

// Rebuilds the month at path, which holds no whole month, keeping its
// original first. False when it could not be kept or written.
bool RebuildMonth(int year, int month, const std::string& path, const std::vector<NodeRef>& cases) {
  std::string held;
  bool missing = !PathExists(path);
  if (!missing && !ReadWholeFile(path, &held, kTimelineMonthSize)) return false;
  std::unique_ptr<TimelineMonth> record = MonthFromPrefix(held, year, month);
  AppendMissingCases(record.get(), cases);
  if (!BackUpBeforeRepair(path) ||
      !MakeDirs(FormatText("%s0\\timeline\\%04u", g_workspaceRoot.c_str(), year)) ||
      !ReplaceFileContents(path, record.get(), kTimelineMonthSize))
    return false;
  NoteRepair(missing ? "时间线月份文件不存在，已按已加载的案例重建"
                     : "时间线月份文件不完整，已按其中完整的条目和已加载的案例重建",
             path);
  AdoptTimelineMonth(year, month, std::move(record));
  for (const NodeRef& ref : cases) BindCaseToTimeline(ref);
  return true;
}

}  // namespace

LoadResult MendTimelineMonths() {
  LoadResult result = kLoadDone;
  CasesByMonth cases = LoadedCasesByMonth();
  const std::vector<NodeRef> none;
  for (int y = 0; y < kTimelineYears; ++y) {
    if (g_timelineIndex.root.yearFlags[y] != 1) continue;
    for (int m = 1; m <= 12; ++m) {
      std::string path = TimelineMonthPath(y, m);
      auto found = cases.find(y * 12 + m);
      const std::vector<NodeRef>& named = found == cases.end() ? none : found->second;
      if (TimelineMonth* loaded = GetTimelineMonth(y, m)) {
        if (!ClearEntriesPastCount(path, kTimelineEntriesOffset, loaded->entries,
                                   loaded->entryCount, kTimelineEntries))
          result = kLoadNotWritten;
        continue;
      }
      // Anything but a cut file or a missing one named by cases (a folder,
      // a file that cannot be read) is left as it is.
      int64_t length = FileLength(path);
      bool cut = length >= 0 && length < static_cast<int64_t>(kTimelineMonthSize);
      bool missing = !named.empty() && !PathExists(path);
      if ((cut || missing) && !RebuildMonth(y, m, path, named)) result = kLoadNotWritten;
    }
  }
  return result;
}
