#include "storage/timeline.h"

#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/entry_list.h"
#include "storage/random.h"
#include "storage/repair_backup.h"
#include "storage/store_writer.h"
#include "storage/unmade_objects.h"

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

std::string MonthPath(int year, int month) { return TimelineMonthPath(year, month); }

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
  state->index.reset();
  return kTimelineOk;
}

// Reads a month file into the index. False when it holds no whole month.
bool LoadMonthFile(TimelineMonthState* state, int year, int month) {
  auto record = std::make_unique_for_overwrite<TimelineMonth>();
  if (!ReadRecordFile(MonthPath(year, month), record.get(), kTimelineMonthSize)) return false;
  SanitiseTimelineMonth(record.get());
  state->month = std::move(record);
  state->index.reset();
  EnsureBindings(state);
  return true;
}

// A month file cut short (length bytes) holds no month: it counts as
// missing, its original goes to the repair set, the user is to hear of it
// at the next open (the entries it held are gone) and a new month takes
// the key. Anything else in its place (a folder, length -1) is left alone
// and the key not listed: the caller hears it rather than making a case
// the timeline never lists.
TimelineResult ReplaceCutMonth(TimelineMonthState* state, const ObjectKey& key, int64_t length) {
  std::string path = MonthPath(key.year, key.month);
  if (length < 0 || !BackUpBeforeRepair(path) || !RememberUntoldRepair(kUntoldFilesDamaged))
    return kTimelineNotWritten;
  // Removed in its turn among the queued writes, which may still hold the
  // cut file's creation; the new month is created after it.
  RemoveStoreFile(path);
  TimelineResult made = CreateMonth(state, key);
  if (made == kTimelineOk) NoteRepair("时间线月份文件不完整，已换成新的月份", path);
  return made;
}

}  // namespace

std::string TimelineMonthPath(int year, int month) {
  return FormatText("%s%04u\\%02u.timeline", TimelineFolder().c_str(), year, month);
}

uint64_t TimelineEntryMatchKey(const ObjectKey& e) {
  return static_cast<uint64_t>(e.serial) << 32 | static_cast<uint64_t>(e.day) << 24 |
         static_cast<uint64_t>(e.hour) << 16 | static_cast<uint64_t>(e.minute) << 8 | e.second;
}

void AdoptTimelineMonth(int year, int month, std::unique_ptr<TimelineMonth> record) {
  TimelineMonthState* state = MonthState(year, month);
  if (!state || !record) return;
  SanitiseTimelineMonth(record.get());
  state->month = std::move(record);
  state->index.reset();
  state->bindings.reset();
  EnsureBindings(state);
}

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
  month->entryCount = CountOfStoredEntries(month->entries, month->entryCount, kTimelineEntries);
  month->name[sizeof month->name - 1] = '\0';
}

bool TimelineMonthIsFull(const ObjectKey& key) {
  const TimelineMonth* month = GetTimelineMonth(key.year, key.month);
  return month && month->entryCount >= kTimelineEntries;
}

TimelineResult LoadTimelineIndex() {
  std::string folder = TimelineFolder();
  std::string rootPath = folder + "root.timeline";
  ClearTimelineIndex();
  if (IsDirectory(folder) && PathExists(rootPath)) {
    g_timelineIndex.rootStream = OpenKeptRecord(rootPath, &g_timelineIndex.root, kTimelineRootSize);
    // A root that exists but cannot be kept open would swallow every later
    // year-flag write: report it.
    if (!g_timelineIndex.rootStream) {
      std::memset(&g_timelineIndex.root, 0, sizeof g_timelineIndex.root);
      return kTimelineRootNotOpen;
    }
    for (int y = 0; y < kTimelineYears; ++y) {
      if (g_timelineIndex.root.yearFlags[y] != 1) continue;
      for (int m = 1; m <= 12; ++m) LoadMonthFile(MonthState(y, m), y, m);
    }
    return kTimelineOk;
  }
  MakeDirs(g_workspaceRoot + "0");
  MakeDirs(folder);
  CreateFileWith(rootPath, &g_timelineIndex.root, kTimelineRootSize, false,
                 &g_timelineIndex.rootStream);
  return g_timelineIndex.rootStream ? kTimelineOk : kTimelineRootNotOpen;
}

TimelineResult AddTimelineKey(ObjectKey* key) {
  if (!key) return kTimelineBadArgument;
  if (key->kind != kKindCaseImage) key->serial = NextSerial();
  return AddTimelineKeyKeepSerial(key);
}

namespace {

// Appends the key to its month, in memory and in the month file (made when
// the month has none).
TimelineResult AppendToMonth(TimelineMonthState* state, const ObjectKey& key) {
  const int y = key.year;
  const int m = key.month;
  if (!state->month) {
    // A month file that was not loaded: a whole one (its year was not
    // flagged when the index loaded, or it came later) is read now and the
    // key goes after its entries.
    std::string path = MonthPath(y, m);
    int64_t length = StoreFileLength(path);
    if (length < 0) return CreateMonth(state, key);
    if (length < static_cast<int64_t>(kTimelineMonthSize)) return ReplaceCutMonth(state, key, length);
    if (!LoadMonthFile(state, y, m)) return kTimelineNotWritten;
  }
  TimelineMonth& month = *state->month;
  uint32_t n = month.entryCount;
  if (n >= kTimelineEntries) return kTimelineMonthFull;
  month.entries[n] = key;
  month.entryCount = n + 1;
  // Nothing in memory that the file does not hold. A month held here that
  // the disk lacks is one whose creation it refused: it is made from memory
  // with the entries of the cases that stand in it meanwhile.
  const std::string path = MonthPath(y, m);
  const bool written = !StoreFileExists(path)
                           ? MakeOrReplaceFileWith(path, &month, kTimelineMonthSize)
                           : ReplaceFileWith(path, &month, kTimelineMonthSize);
  if (!written) {
    month.entries[n] = ObjectKey{};
    month.entryCount = n;
    return kTimelineNotWritten;
  }
  return kTimelineOk;
}

}  // namespace

TimelineResult AddTimelineKeyKeepSerial(const ObjectKey* key) {
  if (!key) return kTimelineBadArgument;
  int y = key->year;
  TimelineMonthState* state = MonthState(y, key->month);
  if (!state) return kTimelineBadDate;

  TimelineRoot& root = g_timelineIndex.root;
  const bool flagged = root.yearFlags[y] != 0;
  if (!flagged) MakeDirs(FormatText("%s%04u", TimelineFolder().c_str(), y));
  if (TimelineResult appended = AppendToMonth(state, *key); appended != kTimelineOk) return appended;
  if (flagged) return kTimelineOk;

  // The year is flagged once its month file holds the key, never before: a
  // flagged year without its month file lists nothing, while a month whose
  // year is not flagged yet is read and flagged by the next key it takes.
  // A year the root does not flag is never loaded, so the caller hears
  // when the flag cannot be written.
  if (FlagTimelineYear(y) != kTimelineOk) {
    TimelineMonth& month = *state->month;
    month.entryCount -= 1;
    month.entries[month.entryCount] = ObjectKey{};
    ReplaceFileWith(MonthPath(y, key->month), &month, kTimelineMonthSize);
    return kTimelineNotWritten;
  }
  return kTimelineOk;
}

TimelineResult FlagTimelineYear(int year) {
  if (!InRange(year, 1)) return kTimelineBadDate;
  TimelineRoot& root = g_timelineIndex.root;
  // Only a flag of 1 is loaded: any other value is written anew.
  if (root.yearFlags[year] == 1) return kTimelineOk;
  const bool counted = root.yearFlags[year] != 0;
  if (!counted && root.yearCount >= static_cast<uint32_t>(kTimelineYears)) return kTimelineOk;
  TimelineRoot after = root;
  if (!counted) after.yearCount += 1;
  after.yearFlags[year] = 1;
  if (!ReplaceKeptFile(&g_timelineIndex.rootStream, TimelineFolder() + "root.timeline", &after,
                       kTimelineRootSize))
    return kTimelineNotWritten;
  root = after;
  return kTimelineOk;
}

TimelineResult WriteTimelineMonthAgain(const ObjectKey& key) {
  TimelineMonthState* state = MonthState(key.year, key.month);
  if (!state) return kTimelineBadDate;
  if (!state->month) return kTimelineNoEntry;
  // The year's folder too may be what the disk refused.
  MakeDirs(FormatText("%s%04u", TimelineFolder().c_str(), static_cast<unsigned>(key.year)));
  if (!MakeOrReplaceFileWith(MonthPath(key.year, key.month), state->month.get(), kTimelineMonthSize))
    return kTimelineNotWritten;
  const TimelineRoot& root = g_timelineIndex.root;
  if (root.yearFlags[key.year] == 1 &&
      !ReplaceKeptFile(&g_timelineIndex.rootStream, TimelineFolder() + "root.timeline", &root,
                       kTimelineRootSize))
    return kTimelineNotWritten;
  return kTimelineOk;
}

int FindTimelineEntry(const ObjectKey* key) {
  if (!key) return kNotFound;
  TimelineMonth* month = GetTimelineMonth(key->year, key->month);
  if (!month) return kNotFound;
  TimelineMonthState* state = MonthState(key->year, key->month);
  uint32_t n = CapAt(month->entryCount, kTimelineEntries);
  if (!state->index || state->index->covered > n) state->index = std::make_unique<TimelineEntryIndex>();
  TimelineEntryIndex& index = *state->index;
  for (; index.covered < n; ++index.covered)
    index.first.emplace(TimelineEntryMatchKey(month->entries[index.covered]), index.covered);
  // The index answers for entries as they were appended; an entry changed
  // in place since is found by the scan.
  const uint64_t wanted = TimelineEntryMatchKey(*key);
  auto hit = index.first.find(wanted);
  if (hit != index.first.end() && TimelineEntryMatchKey(month->entries[hit->second]) == wanted)
    return static_cast<int>(hit->second);
  for (uint32_t i = 0; i < n; ++i)
    if (TimelineEntryMatchKey(month->entries[i]) == wanted) return static_cast<int>(i);
  return kNotFound;
}

namespace {

// The key a month is noted under while the disk refuses its rewrite.
ObjectKey MonthKey(const ObjectKey& key) {
  ObjectKey month{};
  month.kind = kKindTimelineMonth;
  month.year = key.year;
  month.month = key.month;
  return month;
}

}  // namespace

TimelineResult MarkTimelineKeyDeleted(const ObjectKey* key) {
  if (!key || !InRange(key->year, key->month)) return kTimelineBadDate;
  int i = FindTimelineEntry(key);
  if (i == kNotFound) return kTimelineNoEntry;
  TimelineMonth* month = GetTimelineMonth(key->year, key->month);
  ObjectKey& entry = month->entries[i];
  if (entry.kind < kKindDeletedFlag)
    entry.kind = static_cast<uint16_t>(entry.kind + kKindDeletedFlag);
  // The mark stands in memory whatever the disk does: a refused write is
  // noted and made again from memory, and the end asks while it is not.
  // With no memory to watch it the write goes unwatched, as a later write
  // of the month carries the mark too.
  std::optional<CreationWatch> rewrite;
  std::optional<WatchStoreWrites> watch;
  try {
    rewrite.emplace();
    rewrite->Name(MonthKey(*key));
    watch.emplace(rewrite->Heard());
  } catch (const std::bad_alloc&) {
    watch.reset();
    rewrite.reset();
  }
  if (!ReplaceFileWith(MonthPath(key->year, key->month), month, kTimelineMonthSize)) {
    if (rewrite) rewrite->Heard()(false);
    return kTimelineNotWritten;
  }
  return kTimelineOk;
}

int RemakeUnmadeTimelineMonthsLocked() {
  int queued = 0;
  for (const UnmadeObject& object : UnmadeObjects()) {
    if (object.key.kind != kKindTimelineMonth) continue;
    std::function<void(bool)> again;
    try {
      again = TakeUnmadeObject(object.key);
    } catch (const std::bad_alloc&) {
      continue;  // still noted: the next pass
    }
    if (!again) continue;
    TimelineResult written = kTimelineNotWritten;
    try {
      WatchStoreWrites heard(again);
      written = WriteTimelineMonthAgain(object.key);
    } catch (const std::bad_alloc&) {
    }
    if (written == kTimelineOk) ++queued;
    else if (written == kTimelineNotWritten) again(false);
  }
  return queued;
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
