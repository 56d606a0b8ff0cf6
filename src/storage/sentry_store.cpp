/*
 * Plugs the packed sentry record into the generic keyed-record list code through the SentryList
 * trait bundle, and every list operation here forwards to those templates. Each sentry stamp
 * carries its day counts in the hour and minute bytes, so file names and day arithmetic read them
 * from there. ComputeSentryWindow turns one record into g_sentryWindow, a start and end date
 * around the sentry's own date.
 */
#include "storage/sentry_store.h"

#include <cstring>

#include "storage/date_shift.h"
#include "storage/keyed_record_store.h"

SentryTable g_sentryTable;
SentryWindow g_sentryWindow;

namespace {

// Traits the keyed-list templates are instantiated with: record and result types, kind, slot
// count, limit, file path, and the mapping of generic outcomes to SentryResult values.
struct SentryList {
  using Record = SentryRecord;
  using Result = SentryResult;
  static constexpr uint32_t kKind = kKindSentry;
  static constexpr const char* kName = "sentry";
  static constexpr int kSlots = kSentrySlots;
  static constexpr KeyedListResults<SentryResult> kResults{
      .ok = kSentryOk, .created = kSentryCreated, .tableFull = kSentryTableFull,
      .badName = kSentryBadName, .nameTaken = kSentryNameTaken, .rootNotOpen = kSentryRootNotOpen,
      .tableEmpty = kSentryTableEmpty, .badIndex = kSentryBadIndex, .notWritten = kSentryNotWritten,
      .fileUnreadable = kSentryFileUnreadable, .fileNotCreated = kSentryFileNotCreated,
      .rootNotWritten = kSentryRootNotWritten};

  static SentryTable& Table() { return g_sentryTable; }
  static int32_t Limit() { return g_maxSentries; }
  static std::string PathOf(const ObjectKey& key) { return SentryFilePath(key); }
  // A sentry's file holds no key of its own.
  static void TakeKey(SentryRecord&, const ObjectKey&) {}
  // A new record takes its day counts from the stamp, so hour 3 and minute 3 give three days
  // before and three after; x and y start unplaced and no cases are watched.
  static void FillNew(SentryRecord& record, const ObjectKey& stamp) {
    record.zero40 = 0;
    record.x = kLabelNotPlaced;
    record.y = kLabelNotPlaced;
    record.date = stamp;
    record.daysBefore = stamp.hour;   // byte 14
    record.daysAfter = stamp.minute;  // byte 15
    record.watchCount = 0;
  }
  static void Sanitise(SentryRecord* record) { SanitiseSentryRecord(record); }
};

}  // namespace

SentryRecord* GetSentryRecord(int index) { return ListedRecord<SentryList>(index); }

void ClearSentryTable() { ClearList<SentryList>(); }

void SanitiseSentryRecord(SentryRecord* record) {
  // The last byte is forced to NUL so a name read from disk without a terminator stays bounded.
  record->name[sizeof record->name - 1] = '\0';
  record->watchCount = ClampTo<int32_t>(record->watchCount, 0, kSentryWatch);
}

std::string SentryFilePath(const ObjectKey& k) {
  // The stamp fields are zero-padded and the serial is written as eight hex digits; the hour and
  // minute positions hold the day counts.
  return FormatText("%s%04u_%02u_%02u_%02u_%02u_%02u_%08X.sentry", ListFolder<SentryList>().c_str(),
                    k.year, k.month, k.day, k.hour, k.minute, k.second, k.serial);
}

int FindSentryByName(const char* name) { return FindListedByName<SentryList>(name); }

int CreateSentry(const char* name, const ObjectKey& stamp) {
  return CreateListed<SentryList>(name, stamp);
}

SentryResult DeleteSentry(int index) { return DeleteListed<SentryList>(index); }

SentryResult SaveSentry(int index) { return SaveListed<SentryList>(index); }

void RemakeUnmadeSentries() { RemakeUnmadeListed<SentryList>(); }

SentryResult SetSentryName(int index, const char* name) { return RenameListed<SentryList>(index, name); }

SentryResult LoadSentries() {
  // The callback runs when there is no store: it builds a fresh key and seeds a window of three
  // days on each side.
  return LoadList<SentryList>([] {
    ObjectKey stamp{};
    MakeObjectKey(kKindNone, &stamp);
    stamp.hour = 3;    // days before
    stamp.minute = 3;  // days after
    return CreateSentry("第一个岗哨", stamp);
  });
}

namespace {
// YYYYMMDD of a stamp. Bytes 14 and 15 of a sentry's stamp hold its day
// counts, not a time, so the date is built from year, month and day alone
// (dividing the time key by 10^6 is wrong once a count reaches 100).
int64_t DateOfStamp(const ObjectKey& stamp) {
  // Year times 10000 plus month times 100 plus day, so month 7 and day 4 contribute 704.
  return static_cast<int64_t>(stamp.year) * 10000 + stamp.month * 100 + stamp.day;
}
}  // namespace

SentryResult ComputeSentryWindow(int index) {
  const SentryRecord* found = GetSentryRecord(index);
  // Returns before g_sentryWindow is touched, so a bad index leaves the previous window as it was.
  if (!found) return kSentryBadIndex;
  const SentryRecord& record = *found;
  SentryWindow& w = g_sentryWindow;
  w.valid = 1;
  w.index = index;
  // The whole field is copied and its last byte forced to NUL, so the window's name is terminated
  // even when the record's is not.
  std::memcpy(w.name, record.name, sizeof w.name);
  w.name[sizeof w.name - 1] = '\0';
  w.daysBefore = record.daysBefore;
  w.daysAfter = record.daysAfter;
  w.stamp = record.date;
  w.date = DateOfStamp(record.date);
  // ShiftDateKey is given -1 with daysBefore for the start and +1 with daysAfter for the end; each
  // YYYYMMDD is rebuilt from the shifted stamp.
  w.startStamp = ShiftDateKey(-1, record.daysBefore, record.date);
  w.startDate = DateOfStamp(w.startStamp);
  w.endStamp = ShiftDateKey(+1, record.daysAfter, record.date);
  w.endDate = DateOfStamp(w.endStamp);
  return kSentryOk;
}
