#include "storage/timeline.h"

#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/random.h"

TimelineIndex g_timelineIndex;

namespace {

std::string TimelineFolder() { return g_workspaceRoot + "0\\timeline\\"; }

bool InRange(int year, int month) {
  // Month 0 would alias December of the year before in the month index.
  return year >= 0 && year < kTimelineYears && month >= 1 && month <= 12;
}

TimelineMonthState* MonthState(int year, int month) {
  if (!InRange(year, month)) return nullptr;
  if (!g_timelineIndex.months)
    g_timelineIndex.months.reset(new TimelineMonthState[kTimelineMonthSlots]);
  return &g_timelineIndex.months[static_cast<size_t>(year) * 12 + month];
}

std::string MonthPath(int year, int month) {
  return FormatText("%s%04u\\%02u.timeline", TimelineFolder().c_str(), year, month);
}

// Makes sure the bindings hold a slot for every position below `size`.
void GrowBindings(TimelineBindings* b, uint32_t size) {
  size = CapAt(size, kTimelineEntries);
  if (b->slots.size() < size) b->slots.resize(size);
}

TimelineBindings* EnsureBindings(TimelineMonthState* state) {
  if (!state->bindings) {
    state->bindings = std::make_unique<TimelineBindings>();
    state->bindings->count = state->month->entryCount;
    GrowBindings(state->bindings.get(), state->bindings->count);
  }
  return state->bindings.get();
}

// A new month holding the key as its only entry; never over an existing
// file.
TimelineResult CreateMonth(TimelineMonthState* state, const ObjectKey& key) {
  auto record = std::make_unique<TimelineMonth>();
  InitTimelineMonth(record.get(), &key);
  record->entries[0] = key;
  record->entryCount = 1;
  if (CreateFileWith(MonthPath(key.year, key.month), record.get(), kTimelineMonthSize, true) !=
      CreateResult::kCreated)
    return kTimelineNotWritten;
  state->month = std::move(record);
  return kTimelineOk;
}

}  // namespace

TimelineMonth* GetTimelineMonth(int year, int month) {
  if (!InRange(year, month) || !g_timelineIndex.months) return nullptr;
  TimelineMonthState* state = MonthState(year, month);
  return state->month.get();
}

TimelineBindings* GetTimelineBindings(int year, int month) {
  if (!InRange(year, month) || !g_timelineIndex.months) return nullptr;
  return MonthState(year, month)->bindings.get();
}

void ClearTimelineIndex() {
  std::memset(&g_timelineIndex.root, 0, sizeof g_timelineIndex.root);
  g_timelineIndex.rootStream.reset();
  g_timelineIndex.months.reset(new TimelineMonthState[kTimelineMonthSlots]);
}

void SanitiseTimelineMonth(TimelineMonth* month) {
  month->entryCount = CapAt(month->entryCount, kTimelineEntries);
  month->name[sizeof month->name - 1] = '\0';
}

TimelineResult LoadTimelineIndex() {
  std::string folder = TimelineFolder();
  std::string rootPath = folder + "root.timeline";
  ClearTimelineIndex();
  if (IsDirectory(folder) && PathExists(rootPath)) {
    g_timelineIndex.rootStream = OpenKeptFile(rootPath, &g_timelineIndex.root, kTimelineRootSize);
    for (int y = 0; y < kTimelineYears; ++y) {
      if (g_timelineIndex.root.yearFlags[y] != 1) continue;
      for (int m = 1; m <= 12; ++m) {
        auto record = std::make_unique<TimelineMonth>();
        if (!ReadFileStart(MonthPath(y, m), record.get(), kTimelineMonthSize)) continue;
        SanitiseTimelineMonth(record.get());
        TimelineMonthState* state = MonthState(y, m);
        state->month = std::move(record);
        EnsureBindings(state);
      }
    }
    // A root that exists but cannot be kept open would swallow every later
    // year-flag write: report it.
    return g_timelineIndex.rootStream ? kTimelineOk : kTimelineRootNotOpen;
  }
  MakeDirs(g_workspaceRoot + "0");
  MakeDirs(folder);
  g_timelineIndex.rootStream = CreateKeptFile(rootPath, &g_timelineIndex.root, kTimelineRootSize);
  return g_timelineIndex.rootStream ? kTimelineOk : kTimelineRootNotOpen;
}

TimelineResult AddTimelineKey(ObjectKey* key) {
  if (!key) return kTimelineBadArgument;
  if (key->kind != kKindCaseImage) key->serial = NextSerial();
  return AddTimelineKeyKeepSerial(key);
}

TimelineResult AddTimelineKeyKeepSerial(const ObjectKey* key) {
  if (!key) return kTimelineBadArgument;
  int y = key->year;
  int m = key->month;
  TimelineMonthState* state = MonthState(y, m);
  if (!state) return kTimelineBadDate;

  TimelineRoot& root = g_timelineIndex.root;
  if (root.yearFlags[y] == 0) {
    MakeDirs(FormatText("%s%04u", TimelineFolder().c_str(), y));
    if (root.yearCount < static_cast<uint32_t>(kTimelineYears)) {
      root.yearCount += 1;
      root.yearFlags[y] = 1;
      WriteAtOffset(g_timelineIndex.rootStream.get(), 0, &root.yearCount, 4);
      WriteAtOffset(g_timelineIndex.rootStream.get(), 4 + 2 * static_cast<int64_t>(y),
                    &root.yearFlags[y], 2);
    }
  }

  if (state->month) {
    TimelineMonth& month = *state->month;
    uint32_t n = month.entryCount;
    if (n >= kTimelineEntries) return kTimelineMonthFull;
    month.entryCount = n + 1;
    month.entries[n] = *key;
    FileHandle f(OpenFile(MonthPath(y, m), "rb+"));
    bool written = f && WriteAtOffset(f.get(), kTimelineCountOffset, &month.entryCount, 4) &&
                   WriteAtOffset(f.get(), kTimelineEntriesOffset + 16 * static_cast<int64_t>(n),
                                 &month.entries[n], 16);
    return written ? kTimelineOk : kTimelineNotWritten;
  }
  // A month file that exists but is not loaded (it could not be read at
  // load time) is left alone rather than replaced by a new one.
  if (PathExists(MonthPath(y, m))) return kTimelineOk;
  return CreateMonth(state, *key);
}

int FindTimelineEntry(const ObjectKey* key) {
  if (!key) return kNotFound;
  TimelineMonth* month = GetTimelineMonth(key->year, key->month);
  if (!month) return kNotFound;
  uint32_t n = CapAt(month->entryCount, kTimelineEntries);
  for (uint32_t i = 0; i < n; ++i) {
    const ObjectKey& e = month->entries[i];
    if (e.serial == key->serial && e.day == key->day && e.hour == key->hour &&
        e.minute == key->minute && e.second == key->second)
      return static_cast<int>(i);
  }
  return kNotFound;
}

TimelineResult MarkTimelineKeyDeleted(const ObjectKey* key) {
  if (!key || !InRange(key->year, key->month)) return kTimelineBadDate;
  int i = FindTimelineEntry(key);
  if (i == kNotFound) return kTimelineNoEntry;
  TimelineMonth* month = GetTimelineMonth(key->year, key->month);
  ObjectKey& entry = month->entries[i];
  if (entry.kind < kKindDeletedFlag)
    entry.kind = static_cast<uint16_t>(entry.kind + kKindDeletedFlag);
  UpdateFileAt(MonthPath(key->year, key->month), kTimelineEntriesOffset + 16 * static_cast<int64_t>(i),
               &entry, 16);
  return kTimelineOk;
}

TimelineResult BindCaseToTimeline(const NodeRef& ref) {
  CaseRecord* record = GetCaseRecord(ref);
  if (!record) return kTimelineBadArgument;
  const ObjectKey& key = record->ownKey;
  int i = FindTimelineEntry(&key);
  if (i == kNotFound) return kTimelineNoEntry;
  TimelineMonthState* state = MonthState(key.year, key.month);
  TimelineBindings* bindings = EnsureBindings(state);
  GrowBindings(bindings, static_cast<uint32_t>(i) + 1);
  TimelineBinding& b = bindings->slots[static_cast<size_t>(i)];
  b.boundFlag = 0;
  b.year = key.year;
  b.month = key.month;
  b.day = key.day;
  b.hour = key.hour;
  b.minute = key.minute;
  b.second = key.second;
  b.serial = key.serial;
  b.ref = ref;
  b.record = record;
  // Cut on a character boundary: half a character at the end would show
  // as a stray glyph wherever the timeline lists the title.
  GbkCopyToField(b.title, sizeof b.title, FieldText(record->title, sizeof record->title));
  return kTimelineOk;
}

TimelineResult BindNewCaseToTimeline(const NodeRef& ref) {
  TimelineResult result = BindCaseToTimeline(ref);
  if (result != kTimelineOk) return result;
  const ObjectKey& key = GetCaseRecord(ref)->ownKey;
  TimelineMonthState* state = MonthState(key.year, key.month);
  TimelineBindings* bindings = state->bindings.get();
  // Slots exposed by the new count that no case bound stay unbound (the
  // default of a new slot).
  bindings->count = state->month->entryCount;
  GrowBindings(bindings, bindings->count);
  return kTimelineOk;
}

TimelineResult InitTimelineMonth(TimelineMonth* record, const ObjectKey* key) {
  if (!record || !key) return kTimelineBadArgument;
  std::memset(record, 0, sizeof *record);
  record->recordSize = kTimelineMonthSize;
  record->zero5 = 0;
  record->nodeHeaderA = -1;
  record->nodeHeaderB = -1;
  MakeObjectKey(kKindTimelineMonth, &record->ownKey);
  record->ownKey.serial = 0xFFFF;
  std::string name = FormatText("%04u.%02u", key->year, key->month);
  GbkCopyToField(record->name, sizeof record->name, name);
  return kTimelineOk;
}
