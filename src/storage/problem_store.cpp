/*
 * Keeps the problem list in g_problemTable and exposes it through thin wrappers over the generic
 * keyed-list templates. ProblemList is the trait bundle those templates read: the table, the slot
 * count and limit, the result codes to return, the file path of a key, and how to stamp a key,
 * fill a fresh record and sanitise a loaded one. Each public call forwards to one template
 * instantiated with it, and only the element-level calls check an element index here first.
 */
#include "storage/problem_store.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/gbk.h"
#include "storage/keyed_record_store.h"

ProblemTable g_problemTable;

namespace {

struct ProblemList {
  using Record = ProblemRecord;
  using Result = ProblemResult;
  static constexpr uint32_t kKind = kKindProblem;
  static constexpr const char* kName = "problem";
  static constexpr int kSlots = kProblemSlots;
  static constexpr KeyedListResults<ProblemResult> kResults{
      .ok = kProblemOk, .created = kProblemCreated, .tableFull = kProblemTableFull,
      .badName = kProblemBadName, .nameTaken = kProblemNameTaken, .rootNotOpen = kProblemRootNotOpen,
      .tableEmpty = kProblemTableEmpty, .badIndex = kProblemBadIndex, .notWritten = kProblemNotWritten,
      .fileUnreadable = kProblemFileUnreadable, .fileNotCreated = kProblemFileNotCreated,
      .rootNotWritten = kProblemRootNotWritten};

  static ProblemTable& Table() { return g_problemTable; }
  static int32_t Limit() { return g_maxProblems; }
  static std::string PathOf(const ObjectKey& key) {
    std::string path;
    ProblemFilePath(key, &path);
    return path;
  }
  static void TakeKey(ProblemRecord& record, const ObjectKey& key) { record.ownKey = key; }
  // Elements 0..4 get a numbered name (1..5, from e + 1) and the rest get "---". The label starts
  // unplaced and not floating.
  static void FillNew(ProblemRecord& record) {
    for (int e = 0; e < kProblemElements; ++e) {
      std::string element = e < 5 ? FormatText("要素%d", e + 1) : std::string("---");
      GbkCopyToField(record.elements[e].name, sizeof record.elements[e].name, element);
    }
    record.zero40 = 0;
    record.floating = 0;
    record.labelX = kLabelNotPlaced;
    record.labelY = kLabelNotPlaced;
  }
  static void Sanitise(ProblemRecord* record) { SanitiseProblemRecord(record); }
};

bool IsElement(int element) { return element >= 0 && element < kProblemElements; }

}  // namespace

ProblemRecord* GetProblemRecord(int index) {
  // Gives null for an index outside the slots, and also for a slot whose unique_ptr holds no
  // record.
  if (index < 0 || index >= kProblemSlots) return nullptr;
  return g_problemTable.records[index].get();
}

void ClearProblemTable() { ClearList<ProblemList>(); }

void SanitiseProblemRecord(ProblemRecord* record) {
  // Forces the last byte of each name field to NUL so that a record read from disk cannot run a
  // name past its field. nodeCount is clamped to 0..kElementNodes so it never exceeds the nodeKeys
  // and nodeRefs arrays.
  record->name[sizeof record->name - 1] = '\0';
  for (auto& element : record->elements) {
    element.name[sizeof element.name - 1] = '\0';
    element.nodeCount = ClampTo<int32_t>(element.nodeCount, 0, kElementNodes);
  }
}

bool ProblemFilePath(const ObjectKey& key, std::string* out) {
  return ObjectKeyToPath(kKindProblem, out, &key, 0) == kPathBuilt;
}

int FindProblemByName(const char* name) { return FindListedByName<ProblemList>(name); }

int CreateProblem(const char* name) { return CreateListed<ProblemList>(name); }

ProblemResult DeleteProblem(int index) { return DeleteListed<ProblemList>(index); }

ProblemResult SaveProblemHead(int index) { return SaveListed<ProblemList>(index); }

void RemakeUnmadeProblems() { RemakeUnmadeListed<ProblemList>(); }

ProblemResult SaveProblemElement(int index, int element) {
  // The element is checked only for a listed index, so an unlisted index reaches SaveListed and
  // gets its refusal. A valid element saves the whole record, just as the head does.
  if (IsListed<ProblemList>(index) && !IsElement(element)) return kProblemBadElement;
  return SaveListed<ProblemList>(index);
}

void CopyListedName(char (&field)[40], const char* name) {
  std::string_view text(name);
  // GbkCutLength bounds the cut at kProblemNameMax bytes without splitting a double-byte
  // character.
  GbkCopyToField(field, sizeof field, text.substr(0, GbkCutLength(text, kProblemNameMax)));
}

ProblemResult SetProblemName(int index, const char* name) { return RenameListed<ProblemList>(index, name); }

ProblemResult SetProblemElementName(int index, int element, const char* name) {
  if (!IsListed<ProblemList>(index)) return kProblemBadIndex;
  if (!IsElement(element)) return kProblemBadElement;
  // Element names are copied at the field's full width, not cut to kProblemNameMax.
  if (!name) return kProblemBadName;
  ProblemElement& block = g_problemTable.records[index]->elements[element];
  GbkCopyToField(block.name, sizeof block.name, name);
  return kProblemOk;
}

ProblemResult LoadProblems() {
  // The lambda makes the first problem when a new store is created.
  return LoadList<ProblemList>([] { return CreateProblem("第一个问题"); });
}
