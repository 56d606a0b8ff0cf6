#include "storage/sentry_store.h"

#include <cstring>

#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/date_shift.h"
#include "storage/entry_list.h"
#include "storage/key_root.h"
#include "storage/new_object_file.h"

SentryTable g_sentryTable;
SentryWindow g_sentryWindow;

namespace {

std::string SentryFolder() { return g_workspaceRoot + "0\\sentry\\"; }
std::string SentryRootPath() { return SentryFolder() + "root.sentry"; }

int SentryLimit() { return ClampTo<int32_t>(g_maxSentries, 0, kSentrySlots); }

bool IsSentry(int index) {
  return index >= 0 && index < kSentrySlots &&
         static_cast<uint32_t>(index) < g_sentryTable.root.count;
}

}  // namespace

SentryRecord* GetSentryRecord(int index) {
  return IsSentry(index) ? &g_sentryTable.records[index] : nullptr;
}

void ClearSentryTable() {
  std::memset(&g_sentryTable.root, 0, sizeof g_sentryTable.root);
  g_sentryTable.rootStream.reset();
  std::memset(g_sentryTable.records, 0, sizeof g_sentryTable.records);
}

void SanitiseSentryRecord(SentryRecord* record) {
  record->name[sizeof record->name - 1] = '\0';
  record->watchCount = ClampTo<int32_t>(record->watchCount, 0, kSentryWatch);
}

std::string SentryFilePath(const ObjectKey& k) {
  return FormatText("%s%04u_%02u_%02u_%02u_%02u_%02u_%08X.sentry", SentryFolder().c_str(), k.year,
                    k.month, k.day, k.hour, k.minute, k.second, k.serial);
}

int FindSentryByName(const char* name) {
  if (!name) return kNotFound;
  uint32_t n = CapAt<uint32_t>(g_sentryTable.root.count, kSentrySlots);
  for (uint32_t i = 0; i < n; ++i) {
    const SentryRecord& record = g_sentryTable.records[i];
    if (FieldText(record.name, sizeof record.name) == name) return static_cast<int>(i);
  }
  return kNotFound;
}

int CreateSentry(const char* name, const ObjectKey& stamp) {
  SentryRoot& root = g_sentryTable.root;
  if (root.count >= static_cast<uint32_t>(SentryLimit())) return kSentryTableFull;
  if (!name || std::strlen(name) > kProblemNameMax) return kSentryBadName;
  if (FindSentryByName(name) != kNotFound) return kSentryNameTaken;
  if (!g_sentryTable.rootStream) return kSentryRootNotOpen;

  SentryRecord record;
  std::memset(&record, 0, sizeof record);
  std::memcpy(record.name, name, std::strlen(name));
  record.zero40 = 0;
  record.x = kLabelNotPlaced;
  record.y = kLabelNotPlaced;
  record.date = stamp;
  record.daysBefore = stamp.hour;   // byte 14
  record.daysAfter = stamp.minute;  // byte 15
  record.watchCount = 0;

  // The file first: "root.sentry" lists a sentry only once its file exists
  // whole, or every later load would stop at it.
  ObjectKey key{};
  MakeObjectKey(kKindSentry, &key);
  std::string path;
  if (CreateNewObjectFile(&key, SentryFilePath, [](const ObjectKey&) {}, &record,
                          kSentryRecordSize, &path) != CreateResult::kCreated)
    return kSentryFileNotCreated;

  uint32_t n = root.count;
  if (!ListKeyInRoot(root, key, &g_sentryTable.rootStream, SentryRootPath())) {
    RemoveFile(path);
    return kSentryRootNotWritten;
  }
  g_sentryTable.records[n] = record;
  return static_cast<int>(n);
}

SentryResult DeleteSentry(int index) {
  SentryRoot& root = g_sentryTable.root;
  if (root.count == 0) return kSentryTableEmpty;
  if (!IsSentry(index)) return kSentryBadIndex;
  std::string path = SentryFilePath(root.keys[index]);

  // The root is rewritten before anything else changes: a root that still
  // lists a sentry whose file is gone would stop every later load.
  uint32_t count = CapAt<uint32_t>(root.count, kSentrySlots);
  if (!UnlistKeyInRoot(root, count, static_cast<uint32_t>(index), &g_sentryTable.rootStream,
                       SentryRootPath()))
    return kSentryRootNotWritten;
  RemoveEntryAt(g_sentryTable.records, count, static_cast<uint32_t>(index));
  RemoveFile(path);
  return kSentryOk;
}

SentryResult SaveSentry(int index) {
  if (!IsSentry(index)) return kSentryBadIndex;
  return ReplaceFileWith(SentryFilePath(g_sentryTable.root.keys[index]),
                         &g_sentryTable.records[index], kSentryRecordSize)
             ? kSentryOk
             : kSentryNotWritten;
}

SentryResult SetSentryName(int index, const char* name) {
  if (!IsSentry(index)) return kSentryBadIndex;
  if (!name) return kSentryBadName;
  CopyListedName(g_sentryTable.records[index].name, name);
  return kSentryOk;
}

SentryResult LoadSentries() {
  std::string folder = SentryFolder();
  std::string rootPath = SentryRootPath();
  if (IsDirectory(folder) && PathExists(rootPath)) {
    ClearSentryTable();
    g_sentryTable.rootStream = OpenKeptRecord(rootPath, &g_sentryTable.root, kSentryRootSize);
    if (!g_sentryTable.rootStream) return kSentryRootNotOpen;
    SentryRoot& root = g_sentryTable.root;
    root.count = CountOfStoredEntries(root.keys, root.count, kSentrySlots);
    for (uint32_t i = 0; i < root.count; ++i) {
      SentryRecord& record = g_sentryTable.records[i];
      if (!ReadRecordFile(SentryFilePath(root.keys[i]), &record, kSentryRecordSize)) {
        std::memset(&record, 0, sizeof record);
        return kSentryFileUnreadable;
      }
      SanitiseSentryRecord(&record);
    }
    return kSentryOk;
  }
  ClearSentryTable();
  MakeDirs(g_workspaceRoot + "0");
  MakeDirs(folder);
  if (CreateFileWith(rootPath, &g_sentryTable.root, kSentryRootSize, false,
                     &g_sentryTable.rootStream) != CreateResult::kCreated)
    return kSentryRootNotOpen;
  ObjectKey stamp{};
  MakeObjectKey(kKindNone, &stamp);
  stamp.hour = 3;    // days before
  stamp.minute = 3;  // days after
  int first = CreateSentry("第一个岗哨", stamp);
  return first < 0 ? static_cast<SentryResult>(first) : kSentryCreated;
}

namespace {
// YYYYMMDD of a stamp. Bytes 14 and 15 of a sentry's stamp hold its day
// counts, not a time, so the date is built from year, month and day alone
// (dividing the time key by 10^6 is wrong once a count reaches 100).
int64_t DateOfStamp(const ObjectKey& stamp) {
  return static_cast<int64_t>(stamp.year) * 10000 + stamp.month * 100 + stamp.day;
}
}  // namespace

SentryResult ComputeSentryWindow(int index) {
  if (!IsSentry(index)) return kSentryBadIndex;
  const SentryRecord& record = g_sentryTable.records[index];
  SentryWindow& w = g_sentryWindow;
  w.valid = 1;
  w.index = index;
  std::memcpy(w.name, record.name, sizeof w.name);
  w.name[sizeof w.name - 1] = '\0';
  w.daysBefore = record.daysBefore;
  w.daysAfter = record.daysAfter;
  w.stamp = record.date;
  w.date = DateOfStamp(record.date);
  w.startStamp = ShiftDateKey(-1, record.daysBefore, record.date);
  w.startDate = DateOfStamp(w.startStamp);
  w.endStamp = ShiftDateKey(+1, record.daysAfter, record.date);
  w.endDate = DateOfStamp(w.endStamp);
  return kSentryOk;
}
