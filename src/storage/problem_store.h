// Problems: "root.problem" lists their keys; each problem is one
// ".problem" file with ten element blocks naming the cases that belong to
// it. Held in g_problemTable while the workspace is open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "storage/capacities.h"
#include "storage/node_ref.h"
#include "storage/object_key.h"
#include "storage/store_file.h"
#include "storage/utilities.h"

inline constexpr uint32_t kProblemRootSize = 4096;
inline constexpr uint32_t kProblemRecordSize = 36480;
inline constexpr uint32_t kProblemElementSize = 3244;
inline constexpr size_t kProblemNameMax = 32;  // bytes of text in a problem or sentry name
inline constexpr int32_t kLabelNotPlaced = -9999;

#pragma pack(push, 1)

struct ProblemRoot {
  uint32_t count;                   // 0: at most g_maxProblems
  ObjectKey keys[kRootKeySlots];    // 4: kind 0x7FF3, in list order
  uint8_t unused4084[12];
};
static_assert(offsetof(ProblemRoot, keys) == 4);
static_assert(sizeof(ProblemRoot) == kProblemRootSize);

struct ProblemElement {
  char name[40];                     // 0: GBK
  int32_t nodeCount;                 // 40: at most 100
  ObjectKey nodeKeys[kElementNodes]; // 44
  NodeRef nodeRefs[kElementNodes];   // 1644
};
static_assert(offsetof(ProblemElement, nodeCount) == 40);
static_assert(offsetof(ProblemElement, nodeKeys) == 44);
static_assert(offsetof(ProblemElement, nodeRefs) == 1644);
static_assert(sizeof(ProblemElement) == kProblemElementSize);

struct ProblemRecord {
  char name[40];                     // 0: GBK, at most 32 bytes, unique
  uint8_t zero40;                    // 40
  uint8_t floating;                  // 41: 1 = the label is shown on the window
  int32_t labelX;                    // 42: window pixels, -9999 = not placed
  int32_t labelY;                    // 46
  ObjectKey ownKey;                  // 50: kind 0x7FF3
  uint8_t unused66[3974];
  ProblemElement elements[kProblemElements];  // 4040
};
static_assert(offsetof(ProblemRecord, zero40) == 40);
static_assert(offsetof(ProblemRecord, floating) == 41);
static_assert(offsetof(ProblemRecord, labelX) == 42);
static_assert(offsetof(ProblemRecord, labelY) == 46);
static_assert(offsetof(ProblemRecord, ownKey) == 50);
static_assert(offsetof(ProblemRecord, elements) == 4040);
static_assert(sizeof(ProblemRecord) == kProblemRecordSize);

#pragma pack(pop)

inline constexpr int64_t kProblemHeadSize = 66;
inline constexpr int64_t kProblemElementsOffset = 4040;

struct ProblemTable {
  ProblemRoot root;
  FileHandle rootStream;  // "root.problem", held open (store_file.h)
  std::unique_ptr<ProblemRecord> records[kProblemSlots];
};

extern ProblemTable g_problemTable;

// The loaded problem at index, or null.
ProblemRecord* GetProblemRecord(int index);

// Empties the table and closes the root stream.
void ClearProblemTable();

// Cuts counts to their capacities and terminates the names.
void SanitiseProblemRecord(ProblemRecord* record);

// The ".problem" file of a key.
bool ProblemFilePath(const ObjectKey& key, std::string* out);

// Results of the problem operations. Nothing stores or sends these
// numbers; callers compare names. CreateProblem's refusals keep -1..-3.
enum ProblemResult : int32_t {
  kProblemOk = 0,
  kProblemCreated = 1,          // LoadProblems found no store and made one
  kProblemTableFull = -1,       // g_maxProblems problems exist
  kProblemBadName = -2,         // name missing or longer than 32 bytes
  kProblemNameTaken = -3,       // a problem of that name exists
  kProblemRootNotOpen = -4,     // "root.problem" is not open or cannot be opened
  kProblemTableEmpty = -5,      // there are no problems
  kProblemBadIndex = -6,        // the index names no problem
  kProblemBadElement = -7,      // an element index outside 0..9
  kProblemNotWritten = -8,      // the ".problem" file could not be written
  kProblemFileUnreadable = -9,  // a ".problem" file cannot be opened
  kProblemFileNotCreated = -10, // the ".problem" file could not be created
  kProblemRootNotWritten = -11, // "root.problem" could not be rewritten (nothing changed)
};

// Index of the problem named exactly so, or kNotFound.
int FindProblemByName(const char* name);

// The new problem's index, or a refusal: kProblemTableFull,
// kProblemBadName, kProblemNameTaken, kProblemRootNotOpen,
// kProblemFileNotCreated, kProblemRootNotWritten. The file is made first
// (under a serial no other file holds) and "root.problem" lists it only
// once it exists whole; on a refusal nothing is left on disk.
int CreateProblem(const char* name);

// kProblemOk; kProblemTableEmpty; kProblemBadIndex; kProblemRootNotWritten
// (the problem stays, its file too).
ProblemResult DeleteProblem(int index);

// Save the head (name, flags, label position, key) or element block e. The
// file is replaced whole from the record in memory, so it never holds a
// block half written. kProblemOk, kProblemBadIndex, kProblemBadElement or
// kProblemNotWritten.
ProblemResult SaveProblemHead(int index);
ProblemResult SaveProblemElement(int index, int element);
// A problem whose creation the disk refused after it was taken is made
// whole by its next save: its file made or replaced, "root.problem" written
// again. This makes every such problem still listed again (main thread).
void RemakeUnmadeProblems();

// Copies a problem or sentry name into its 40-byte field: at most 32 bytes,
// cut on a character boundary, the rest of the field zeroed.
void CopyListedName(char (&field)[40], const char* name);

// Name setters for the rename box and peers' changes: the text is cut on a
// character boundary to what the field holds (32 bytes for a problem, 39 for
// an element). kProblemOk, kProblemBadIndex, kProblemBadElement, or
// kProblemBadName for a missing name. They do not save.
ProblemResult SetProblemName(int index, const char* name);
ProblemResult SetProblemElementName(int index, int element, const char* name);

// kProblemOk loaded; kProblemCreated (with the problem "第一个问题");
// kProblemRootNotOpen ("root.problem" cannot be opened or created, or holds
// no whole record); kProblemFileUnreadable (a problem file cannot be opened
// or holds no whole record); a CreateProblem refusal when the first problem
// of a new store could not be made.
ProblemResult LoadProblems();
