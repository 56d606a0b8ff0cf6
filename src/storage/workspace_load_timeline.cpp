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
// original first: the entries it lost are gone, so the user is to hear of
// it. False when it could not be kept or written.
bool RebuildMonth(int year, int month, const std::string& path, const std::vector<NodeRef>& cases) {
  std::string held;
  bool missing = !PathExists(path);
  if (!missing && !ReadWholeFile(path, &held, kTimelineMonthSize)) return false;
  std::unique_ptr<TimelineMonth> record = MonthFromPrefix(held, year, month);
  AppendMissingCases(record.get(), cases);
  if (!BackUpBeforeRepair(path) || !RememberUntoldRepair(kUntoldFilesDamaged) ||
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

// A whole month that does not list every loaded case it should: the write
// that would have listed one failed (a full disk) while the board's landed.
// The cases it lacks are appended and the cases bound again. False when
// the original could not be kept or the month written.
bool ListMissingCases(int year, int month, const std::string& path,
                      const std::vector<NodeRef>& cases) {
  auto record = std::make_unique<TimelineMonth>(*GetTimelineMonth(year, month));
  const uint32_t before = record->entryCount;
  AppendMissingCases(record.get(), cases);
  const uint32_t added = record->entryCount - before;
  if (added == 0) return true;
  if (!BackUpBeforeRepair(path) || !ReplaceFileWith(path, record.get(), kTimelineMonthSize))
    return false;
  NoteRepair(FormatText("时间线月份缺少 %u 个已加载案例的条目（写入失败），已补上", added), path);
  AdoptTimelineMonth(year, month, std::move(record));
  for (const NodeRef& ref : cases) BindCaseToTimeline(ref);
  return true;
}

// A month of a year the root does not flag, named by loaded cases: the
// flag's write failed, or the month's landed without it. Its whole file is
// read as the index reads a flagged year's, and the cases bound to it.
void LoadUnflaggedMonth(int year, int month, const std::string& path,
                        const std::vector<NodeRef>& cases) {
  if (GetTimelineMonth(year, month) || StoreFileLength(path) != kTimelineMonthSize) return;
  auto record = std::make_unique_for_overwrite<TimelineMonth>();
  if (!ReadRecordFile(path, record.get(), kTimelineMonthSize)) return;
  AdoptTimelineMonth(year, month, std::move(record));
  for (const NodeRef& ref : cases) BindCaseToTimeline(ref);
}

// The year of months that now list loaded cases is flagged, so that the
// next open loads them. False when the root could not be kept or written.
bool FlagYear(int year) {
  const std::string path = g_workspaceRoot + "0\\timeline\\root.timeline";
  if (g_timelineIndex.root.yearFlags[year] == 1) return true;
  if (!BackUpBeforeRepair(path) || FlagTimelineYear(year) != kTimelineOk) return false;
  NoteRepair(FormatText("年份 %04d 有案例却未在时间线列表中登记（写入失败），已登记", year), path);
  return true;
}

// Checks one month: entries past its count cleared; a whole month given
// the loaded cases it lacks; a cut one, or a missing one that cases name,
// rebuilt. Anything else in its place (a folder, a file that cannot be
// read) is left as it is.
bool MendMonth(int year, int month, const std::vector<NodeRef>& named) {
  const std::string path = TimelineMonthPath(year, month);
  if (TimelineMonth* loaded = GetTimelineMonth(year, month)) {
    bool written = ClearEntriesPastCount(path, kTimelineEntriesOffset, loaded->entries,
                                         loaded->entryCount, kTimelineEntries);
    return ListMissingCases(year, month, path, named) && written;
  }
  int64_t length = StoreFileLength(path);
  bool cut = length >= 0 && length < static_cast<int64_t>(kTimelineMonthSize);
  bool missing = !named.empty() && !PathExists(path);
  return !(cut || missing) || RebuildMonth(year, month, path, named);
}

}  // namespace

LoadResult MendTimelineMonths() {
  bool written = true;
  CasesByMonth cases = LoadedCasesByMonth();
  const std::vector<NodeRef> none;
  for (int y = 0; y < kTimelineYears; ++y) {
    if (g_timelineIndex.root.yearFlags[y] != 1) continue;
    for (int m = 1; m <= 12; ++m) {
      auto found = cases.find(y * 12 + m);
      if (!MendMonth(y, m, found == cases.end() ? none : found->second)) written = false;
    }
  }
  for (const auto& [index, named] : cases) {
    const int y = (index - 1) / 12;
    const int m = (index - 1) % 12 + 1;
    if (g_timelineIndex.root.yearFlags[y] == 1) continue;
    LoadUnflaggedMonth(y, m, TimelineMonthPath(y, m), named);
    if (!MendMonth(y, m, named)) written = false;
  }
  // Flagged only once every month of the year lists its cases.
  for (const auto& [index, named] : cases) {
    const int y = (index - 1) / 12;
    const int m = (index - 1) % 12 + 1;
    if (GetTimelineMonth(y, m) && !FlagYear(y)) written = false;
  }
  return written ? kLoadDone : kLoadNotWritten;
}
