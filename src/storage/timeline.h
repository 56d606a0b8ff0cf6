// The timeline index: per calendar month, the keys of the cases and images
// created in it, in creation order ("0\timeline\" YYYY "\" MM ".timeline"),
// with a flag per year in "root.timeline" and, in memory, a binding per
// entry that ties it to the loaded case it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/case_record.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"
#include "storage/store_file.h"
#include "storage/utilities.h"

inline constexpr int kTimelineYears = 2998;             // years 0..2997
inline constexpr uint32_t kTimelineEntries = 15000;     // entries per month file
inline constexpr uint32_t kTimelineRootSize = 6000;
inline constexpr uint32_t kTimelineMonthSize = 263104;
inline constexpr int kTimelineMonthSlots = kTimelineYears * 12 + 13;  // index year * 12 + month

#pragma pack(push, 1)

struct TimelineRoot {
  uint32_t yearCount;                  // 0: number of flagged years
  uint16_t yearFlags[kTimelineYears];  // 4: 1 when the year's folder holds month files
};
static_assert(offsetof(TimelineRoot, yearFlags) == 4);
static_assert(sizeof(TimelineRoot) == kTimelineRootSize);

// Shares the node header of a board record.
struct TimelineMonth {
  uint32_t recordSize;                 // 0: 263104
  uint8_t unused4;
  uint8_t zero5;                       // 5
  uint8_t unused6[274];
  int32_t nodeHeaderA;                 // 280: -1
  int32_t nodeHeaderB;                 // 284: -1
  uint8_t unused288[8];
  ObjectKey ownKey;                    // 296: kind 0x7FF0, serial 0xFFFF, time of creation
  ObjectKey modifiedStamp;             // 312: zero
  char name[32];                       // 328: "%04u.%02u"
  uint8_t unused360[22740];
  uint32_t entryCount;                 // 23100: at most 15,000
  ObjectKey entries[kTimelineEntries]; // 23104: bit 15 of an entry's kind marks a deleted case
};
static_assert(offsetof(TimelineMonth, recordSize) == 0);
static_assert(offsetof(TimelineMonth, zero5) == 5);
static_assert(offsetof(TimelineMonth, nodeHeaderA) == 280);
static_assert(offsetof(TimelineMonth, nodeHeaderB) == 284);
static_assert(offsetof(TimelineMonth, ownKey) == 296);
static_assert(offsetof(TimelineMonth, modifiedStamp) == 312);
static_assert(offsetof(TimelineMonth, name) == 328);
static_assert(offsetof(TimelineMonth, entryCount) == 23100);
static_assert(offsetof(TimelineMonth, entries) == 23104);
static_assert(sizeof(TimelineMonth) == kTimelineMonthSize);

#pragma pack(pop)

inline constexpr int64_t kTimelineCountOffset = 23100;
inline constexpr int64_t kTimelineEntriesOffset = 23104;

// Memory only: ties month entry i to the loaded case it names.
struct TimelineBinding {
  int32_t boundFlag = -1;  // 0 bound, -1 unbound
  uint16_t year = 0;
  uint16_t month = 0;
  uint8_t day = 0;
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
  uint16_t serial = 0;
  alignas(4) NodeRef ref{};
  CaseRecord* record = nullptr;
  char title[32] = {};  // the first 31 bytes of the title and a NUL
};

// A month's bindings: count equals the month's entry count once bound;
// slots has at least count entries (one per entry, same position).
struct TimelineBindings {
  uint32_t count = 0;
  std::vector<TimelineBinding> slots;
};

// Where each key of a month first appears, so that binding every case of a
// large month at load does not scan the month once per case. Covers the
// first `covered` entries; kept by FindTimelineEntry.
struct TimelineEntryIndex {
  uint32_t covered = 0;
  std::unordered_map<uint64_t, uint32_t> first;
};

struct TimelineMonthState {
  std::unique_ptr<TimelineMonth> month;       // none while not loaded
  std::unique_ptr<TimelineBindings> bindings; // made at load or by the first bind
  std::unique_ptr<TimelineEntryIndex> index;  // made by the first lookup
};

struct TimelineIndex {
  TimelineRoot root;
  FileHandle rootStream;  // "root.timeline", held open while the workspace is open
  std::unique_ptr<TimelineMonthState[]> months;  // kTimelineMonthSlots, index year * 12 + month
};

extern TimelineIndex g_timelineIndex;

// The loaded month of (year, month 1..12), or null.
TimelineMonth* GetTimelineMonth(int year, int month);
// Its bindings, or null when none were made.
TimelineBindings* GetTimelineBindings(int year, int month);

// Empties the index and closes the root stream.
void ClearTimelineIndex();

// Results of the timeline operations. Nothing stores or sends these
// numbers; callers compare names. The date refusal keeps -2 and the missing
// entry of MarkTimelineKeyDeleted -3.
enum TimelineResult : int32_t {
  kTimelineOk = 0,
  kTimelineBadArgument = -1,  // no key or record given, or the ref names no loaded case
  kTimelineBadDate = -2,      // year above 2997 or month outside 1..12
  kTimelineNoEntry = -3,      // the key has no entry in its month, or the month is not loaded
  kTimelineMonthFull = -4,    // the month holds 15,000 entries
  kTimelineNotWritten = -5,   // the month file could not be written
  kTimelineRootNotOpen = -6,  // "root.timeline" cannot be created or kept open
};

// Loads every month of every flagged year, or creates an empty root when
// there is none. kTimelineOk, or kTimelineRootNotOpen.
TimelineResult LoadTimelineIndex();

// Gives the key a new serial (not an image key, kind 109) and appends it to
// its month. kTimelineOk; kTimelineBadArgument; kTimelineBadDate;
// kTimelineMonthFull; kTimelineNotWritten (also when the year's flag in the
// root could not be written: the month file is written first, and the key
// is taken out of it again). The serial is given whatever the result, so
// two keys of one second never share a name. A month whose file exists but
// was not loaded is read first when it is whole; one cut short counts as
// missing: its original goes to the repair set (repair_backup.h) and a new
// month replaces it; anything else there (a folder) is left alone and the
// key not listed (kTimelineNotWritten).
TimelineResult AddTimelineKey(ObjectKey* key);
// The same keeping the key's serial (received and moved cases).
TimelineResult AddTimelineKeyKeepSerial(const ObjectKey* key);

// Flags the year in "root.timeline" (its folder holds month files), in
// memory once the root is written. kTimelineOk (also when it was flagged,
// or every year is); kTimelineBadDate; kTimelineNotWritten.
TimelineResult FlagTimelineYear(int year);

// Writes the key's loaded month whole again, its file made when nothing
// holds its name, and "root.timeline" when it flags the month's year: for
// a month whose earlier writes the disk may have refused, held whole in
// memory. kTimelineOk once queued; kTimelineBadDate; kTimelineNoEntry (the
// month is not loaded); kTimelineNotWritten.
TimelineResult WriteTimelineMonthAgain(const ObjectKey& key);

// Position of the key's entry in its loaded month (matched on serial, day,
// hour, minute and second, whatever bit 15 of the kind), or kNotFound when
// absent, the month is not loaded or out of range, or no key is given.
int FindTimelineEntry(const ObjectKey* key);

// Sets bit 15 of the entry's kind (once) and rewrites the entry in the
// month file. kTimelineOk; kTimelineBadDate; kTimelineNoEntry;
// kTimelineNotWritten. A write the disk refuses, at once or later, notes
// the month (unmade_objects.h, kind kKindTimelineMonth): a deleted case
// would read live again at the next open.
TimelineResult MarkTimelineKeyDeleted(const ObjectKey* key);

// Writes each noted month again from memory (WriteTimelineMonthAgain),
// noting it again at a refusal; a month no longer loaded is let go. The
// count of months queued. The caller holds g_caseStoreLock.
int RemakeUnmadeTimelineMonthsLocked();

// Fills the binding of a loaded case's entry. kTimelineOk; kTimelineNoEntry;
// kTimelineBadArgument when the ref names no loaded case.
TimelineResult BindCaseToTimeline(const NodeRef& ref);
// The same for a case whose key was just appended; afterwards the binding
// count equals the month's entry count.
TimelineResult BindNewCaseToTimeline(const NodeRef& ref);

// A new month record: own key at the time now (kind 0x7FF0, serial
// 0xFFFF), name "%04u.%02u" from the key. kTimelineOk, or
// kTimelineBadArgument when an argument is missing.
TimelineResult InitTimelineMonth(TimelineMonth* record, const ObjectKey* key);

// Cuts the entry count of a month read from a file to 15,000 and to the
// entries that hold a key (entry_list.h).
void SanitiseTimelineMonth(TimelineMonth* month);

// True when the key's month is loaded and holds 15,000 entries: no case of
// that month can be listed any more.
bool TimelineMonthIsFull(const ObjectKey& key);

// The path of the month file of (year, month 1..12).
std::string TimelineMonthPath(int year, int month);

// What a month entry is matched on: serial, day, hour, minute and second
// (the month is the month file's; the kind, deleted or not, is not
// compared). Two keys name the same entry when these are equal.
uint64_t TimelineEntryMatchKey(const ObjectKey& key);

// Makes record the loaded month of (year, month 1..12), with every binding
// unbound: a month the load rebuilt because its file held none.
void AdoptTimelineMonth(int year, int month, std::unique_ptr<TimelineMonth> record);
