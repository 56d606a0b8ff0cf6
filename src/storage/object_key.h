// Object keys: the 16-byte name of every stored object, the time key derived
// from it, and the rules that turn a key into its file path under the open
// workspace.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little,
              "records are little-endian images laid over packed structs");

#pragma pack(push, 1)
struct ObjectKey {
  uint16_t kind;        // ObjectKind
  uint8_t anchorKind;   // 0 in a stored key; 0 plain / 3 marker anchor in a link copy
  uint8_t second;       // 0..59
  uint16_t serial;      // low 16 bits of NextRandom
  uint16_t order;       // card order 1..n, only in a board's key list
  uint16_t tag;         // low byte: a link's tag, only in a link-list copy
  uint16_t year;
  uint8_t month;        // 1..12
  uint8_t day;          // 1..31
  uint8_t hour;         // 0..23
  uint8_t minute;       // 0..59
};
#pragma pack(pop)
static_assert(offsetof(ObjectKey, kind) == 0);
static_assert(offsetof(ObjectKey, anchorKind) == 2);
static_assert(offsetof(ObjectKey, second) == 3);
static_assert(offsetof(ObjectKey, serial) == 4);
static_assert(offsetof(ObjectKey, order) == 6);
static_assert(offsetof(ObjectKey, tag) == 8);
static_assert(offsetof(ObjectKey, year) == 10);
static_assert(offsetof(ObjectKey, month) == 12);
static_assert(offsetof(ObjectKey, day) == 13);
static_assert(offsetof(ObjectKey, hour) == 14);
static_assert(offsetof(ObjectKey, minute) == 15);
static_assert(sizeof(ObjectKey) == 16);

// The value at key offset 0.
enum ObjectKind : uint16_t {
  kKindNone = 0,
  kKindFrameHeader = 1,
  kKindCaseObject = 101,
  kKindCaseNote = 102,
  kKindCasePerson = 103,
  kKindCaseEvent = 106,
  kKindCaseImage = 109,  // an image attached to a case, not a case
  kKindCaseTask = 110,
  kKindTimelineMonth = 0x7FF0,
  kKindBoard = 0x7FF1,
  kKindProblem = 0x7FF3,
  kKindSentry = 0x7FF4,
  kKindDeletedBoard = 0x8000,  // exactly this value: a deleted board slot
  kKindDeletedFlag = 0x8000,   // bit 15 on an entry's kind: a deleted entry
  kKindDateStamp = 0xFFFF,
};

// 101..108 and 110, with or without bit 15.
bool IsCaseKind(uint32_t kind);
// 109 and 109 with bit 15.
bool IsImageKind(uint32_t kind);

// The folder of the open workspace, ending with a separator: the header
// file's path without its extension. Set once when a workspace is created,
// opened or joined (SetWorkspacePath).
extern std::string g_workspaceRoot;

// Fills kind, second, year, month, day, hour and minute from the local clock;
// byte 2 and the serial become 0; bytes 6..9 keep what the buffer held.
void MakeObjectKey(uint16_t kind, ObjectKey* key);

// The modified stamp of a record being saved: its own key's kind and serial
// with the time now.
void MakeModifiedStamp(const ObjectKey& own, ObjectKey* stamp);

// year * 10^10 + month * 10^8 + day * 10^6 + hour * 10^4 + minute * 100 + second.
int64_t ObjectTimeKey(const ObjectKey& key);

// Whether two keys name the same object: the same time key and serial, the
// fields its file name is made of. Two objects made in one second share the
// time key but not the serial. Kind and bytes 2, 6..9 are not compared.
bool SameObjectKey(const ObjectKey& a, const ObjectKey& b);

// True when a key's date and time can name a file and a timeline month:
// year 0..2997, month 1..12, day 0..31 (a month file's key has day 0), hour
// 0..23, minute and second 0..59. Keys from peers are checked with it
// before they name anything.
bool KeyDateInRange(const ObjectKey& key);

// Creates the folders the key's file needs; existing folders are fine. Only
// frame headers, timeline months, boards, problems, cases and images have
// folders; other kinds create nothing.
void MakeObjectDirs(const ObjectKey& key);

// Results of the two path builders.
enum PathResult : int32_t {
  kPathBuilt = 0,
  kPathPendingAdopted = 1,  // load variant: a ".pass" file was found and moved to ".case"
  kPathNoBuffer = -1,       // no output string given
  kPathNoKey = -2,          // no key given
  kPathNoRule = -3,         // the kind names no file (the output is emptied)
};

// The file of an object (absolute under g_workspaceRoot). The kind argument
// selects the rule (the key's own kind, or kKindBoard for boards whatever
// their stored kind). body = 1 asks for a case's "_BODY" file. Case and
// image paths have their date folders created first. A kind without a rule
// returns kPathNoRule with *out emptied, so a caller that ignores the result
// never opens a stale path.
PathResult ObjectKeyToPath(uint32_t kind, std::string* out, const ObjectKey* key, int body);

// The ObjectKeyToPath path and result, built only: no folder is made or
// looked at, so a caller that streams many files makes each folder once.
PathResult ObjectKeyToFilePath(uint32_t kind, std::string* out, const ObjectKey* key, int body);

// The loader's variant: for a case kind a pending ".pass" file of the same
// name is moved to the ".case" name (never over an existing ".case") and
// kPathPendingAdopted is returned. Kinds 1, 109, 0x806D, 0x7FF0, 0x7FF1 and
// 0xFFF1 build the ObjectKeyToPath path; every other kind gives kPathNoRule.
// Unlike ObjectKeyToPath it makes no folders: the repair pass and the load
// only read, and a damaged key must not leave folders behind.
PathResult ObjectKeyToLoadPath(uint32_t kind, std::string* out, const ObjectKey* key, int body);
