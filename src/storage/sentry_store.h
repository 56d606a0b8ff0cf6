// Sentries: "root.sentry" lists their keys; each sentry is one 512-byte
// ".sentry" file with a date, a window of days around it and up to ten
// watched cases. Held in g_sentryTable while the workspace is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "storage/capacities.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/store_file.h"
#include "storage/utilities.h"

inline constexpr uint32_t kSentryRootSize = 4096;
inline constexpr uint32_t kSentryRecordSize = 512;

#pragma pack(push, 1)

struct SentryRoot {
  uint32_t count;                   // 0: at most g_maxSentries
  ObjectKey keys[kRootKeySlots];    // 4: kind 0x7FF4
  uint8_t unused4084[12];
};
static_assert(offsetof(SentryRoot, keys) == 4);
static_assert(sizeof(SentryRoot) == kSentryRootSize);

struct SentryRecord {
  char name[40];                     // 0: GBK, at most 32 bytes, unique
  uint8_t zero40;                    // 40
  int32_t x;                         // 41: -9999 = not placed
  int32_t y;                         // 45
  ObjectKey date;                    // 49: year, month, day; bytes 14, 15 the days passed at creation
  int32_t daysBefore;                // 65
  int32_t daysAfter;                 // 69
  int32_t watchCount;                // 73: at most 10
  ObjectKey watchKeys[kSentryWatch]; // 77
  NodeRef watchRefs[kSentryWatch];   // 237: where each watched case lies (the right bar keeps them)
  uint8_t unused397[115];
};
static_assert(offsetof(SentryRecord, zero40) == 40);
static_assert(offsetof(SentryRecord, x) == 41);
static_assert(offsetof(SentryRecord, y) == 45);
static_assert(offsetof(SentryRecord, date) == 49);
static_assert(offsetof(SentryRecord, daysBefore) == 65);
static_assert(offsetof(SentryRecord, daysAfter) == 69);
static_assert(offsetof(SentryRecord, watchCount) == 73);
static_assert(offsetof(SentryRecord, watchKeys) == 77);
static_assert(offsetof(SentryRecord, watchRefs) == 237);
static_assert(sizeof(SentryRecord) == kSentryRecordSize);

#pragma pack(pop)

struct SentryTable {
  SentryRoot root;
  FileHandle rootStream;  // "root.sentry", held open (store_file.h)
  SentryRecord records[kSentrySlots];
};

extern SentryTable g_sentryTable;

// The date window of one sentry (memory only), filled by
// ComputeSentryWindow.
struct SentryWindow {
  uint8_t valid = 0;          // 1 once computed
  int32_t index = 0;
  char name[40] = {};
  int32_t daysBefore = 0;
  int32_t daysAfter = 0;
  int64_t date = 0;           // YYYYMMDD
  int64_t startDate = 0;      // inclusive
  int64_t endDate = 0;        // inclusive
  alignas(4) ObjectKey stamp{};
  alignas(4) ObjectKey startStamp{};
  alignas(4) ObjectKey endStamp{};
};

extern SentryWindow g_sentryWindow;

// The sentry at index, or null when there is none.
SentryRecord* GetSentryRecord(int index);

void ClearSentryTable();

// Terminates the name and cuts the watch count to 0..10.
void SanitiseSentryRecord(SentryRecord* record);

// The ".sentry" file of a key.
std::string SentryFilePath(const ObjectKey& key);

// Results of the sentry operations. Nothing stores or sends these numbers;
// callers compare names. CreateSentry's refusals keep -1..-3.
enum SentryResult : int32_t {
  kSentryOk = 0,
  kSentryCreated = 1,          // LoadSentries found no store and made one
  kSentryTableFull = -1,       // g_maxSentries sentries exist
  kSentryBadName = -2,         // name missing or longer than 32 bytes
  kSentryNameTaken = -3,       // a sentry of that name exists
  kSentryRootNotOpen = -4,     // "root.sentry" is not open or cannot be opened
  kSentryTableEmpty = -5,      // there are no sentries
  kSentryBadIndex = -6,        // the index names no sentry
  kSentryNotWritten = -7,      // the ".sentry" file could not be written
  kSentryFileUnreadable = -8,  // a ".sentry" file cannot be opened
  kSentryFileNotCreated = -9,  // the ".sentry" file could not be created
  kSentryRootNotWritten = -10, // "root.sentry" could not be rewritten (nothing changed)
};

// Index of the sentry named exactly so, or kNotFound.
int FindSentryByName(const char* name);

// The new sentry's index, or a refusal: kSentryTableFull, kSentryBadName,
// kSentryNameTaken, kSentryRootNotOpen, kSentryFileNotCreated,
// kSentryRootNotWritten. Bytes 14 and 15 of the stamp carry the days before
// and after. The file is made first (under a serial no other file holds)
// and "root.sentry" lists it only once it exists whole; on a refusal
// nothing is left on disk.
int CreateSentry(const char* name, const ObjectKey& stamp);

// kSentryOk; kSentryTableEmpty; kSentryBadIndex; kSentryRootNotWritten (the
// sentry stays, its file too).
SentryResult DeleteSentry(int index);

// Rewrites the 512-byte file. kSentryOk, kSentryBadIndex or
// kSentryNotWritten.
SentryResult SaveSentry(int index);
// The same for the sentries, as RemakeUnmadeProblems (problem_store.h).
void RemakeUnmadeSentries();

// Name setter for the sentry box and peers' changes: cut on a character
// boundary to 32 bytes. kSentryOk, kSentryBadIndex, or kSentryBadName for a
// missing name. Does not save.
SentryResult SetSentryName(int index, const char* name);

// kSentryOk loaded; kSentryCreated (with the sentry "第一个岗哨");
// kSentryRootNotOpen ("root.sentry" cannot be opened or created, or holds
// no whole record); kSentryFileUnreadable (a sentry file cannot be opened
// or holds no whole record); a CreateSentry refusal when the first sentry
// of a new store could not be made.
SentryResult LoadSentries();

// Fills g_sentryWindow for a sentry. kSentryOk, or kSentryBadIndex when the
// index is negative or not below the count (the window is left as it was).
SentryResult ComputeSentryWindow(int index);
