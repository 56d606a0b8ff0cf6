#include "storage/problem_store.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/entry_list.h"
#include "storage/key_root.h"
#include "storage/new_object_file.h"

ProblemTable g_problemTable;

namespace {

std::string ProblemFolder() { return g_workspaceRoot + "0\\problem\\"; }
std::string ProblemRootPath() { return ProblemFolder() + "root.problem"; }

int ProblemLimit() { return ClampTo<int32_t>(g_maxProblems, 0, kProblemSlots); }

bool IsProblem(int index) {
  return index >= 0 && static_cast<uint32_t>(index) < g_problemTable.root.count &&
         index < kProblemSlots && g_problemTable.records[index];
}

std::string PathOfProblem(const ObjectKey& key) {
  std::string path;
  ProblemFilePath(key, &path);
  return path;
}

}  // namespace

ProblemRecord* GetProblemRecord(int index) {
  if (index < 0 || index >= kProblemSlots) return nullptr;
  return g_problemTable.records[index].get();
}

void ClearProblemTable() {
  std::memset(&g_problemTable.root, 0, sizeof g_problemTable.root);
  g_problemTable.rootStream.reset();
  for (auto& record : g_problemTable.records) record.reset();
}

void SanitiseProblemRecord(ProblemRecord* record) {
  record->name[sizeof record->name - 1] = '\0';
  for (auto& element : record->elements) {
    element.name[sizeof element.name - 1] = '\0';
    element.nodeCount = ClampTo<int32_t>(element.nodeCount, 0, kElementNodes);
  }
}

bool ProblemFilePath(const ObjectKey& key, std::string* out) {
  return ObjectKeyToPath(kKindProblem, out, &key, 0) == kPathBuilt;
}

int FindProblemByName(const char* name) {
  if (!name) return kNotFound;
  uint32_t n = CapAt<uint32_t>(g_problemTable.root.count, kProblemSlots);
  for (uint32_t i = 0; i < n; ++i) {
    const ProblemRecord* record = g_problemTable.records[i].get();
    if (record && FieldText(record->name, sizeof record->name) == name) return static_cast<int>(i);
  }
  return kNotFound;
}

int CreateProblem(const char* name) {
  ProblemRoot& root = g_problemTable.root;
  if (root.count >= static_cast<uint32_t>(ProblemLimit())) return kProblemTableFull;
  if (!name || std::strlen(name) > kProblemNameMax) return kProblemBadName;
  if (FindProblemByName(name) != kNotFound) return kProblemNameTaken;
  if (!g_problemTable.rootStream) return kProblemRootNotOpen;

  auto record = std::make_unique<ProblemRecord>();
  std::memset(record.get(), 0, sizeof *record);
  std::memcpy(record->name, name, std::strlen(name));
  for (int e = 0; e < kProblemElements; ++e) {
    std::string element = e < 5 ? FormatText("要素%d", e + 1) : std::string("---");
    GbkCopyToField(record->elements[e].name, sizeof record->elements[e].name, element);
  }
  record->zero40 = 0;
  record->floating = 0;
  record->labelX = kLabelNotPlaced;
  record->labelY = kLabelNotPlaced;

  // The file first: "root.problem" lists a problem only once its file exists
  // whole, or every later load would stop at it.
  ObjectKey key{};
  MakeObjectKey(kKindProblem, &key);
  ProblemRecord* made = record.get();
  std::string path;
  if (CreateNewObjectFile(&key, PathOfProblem, [made](const ObjectKey& k) { made->ownKey = k; },
                          made, kProblemRecordSize, &path) != CreateResult::kCreated)
    return kProblemFileNotCreated;

  uint32_t n = root.count;
  if (!ListKeyInRoot(root, key, &g_problemTable.rootStream, ProblemRootPath())) {
    RemoveFile(path);
    return kProblemRootNotWritten;
  }
  g_problemTable.records[n] = std::move(record);
  return static_cast<int>(n);
}

ProblemResult DeleteProblem(int index) {
  ProblemRoot& root = g_problemTable.root;
  if (root.count == 0) return kProblemTableEmpty;
  if (!IsProblem(index)) return kProblemBadIndex;
  std::string path;
  ProblemFilePath(root.keys[index], &path);

  // The root is rewritten before anything else changes: a root that still
  // lists a problem whose file is gone would stop every later load.
  uint32_t count = CapAt<uint32_t>(root.count, kProblemSlots);
  if (!UnlistKeyInRoot(root, count, static_cast<uint32_t>(index), &g_problemTable.rootStream,
                       ProblemRootPath()))
    return kProblemRootNotWritten;
  auto& records = g_problemTable.records;
  std::move(records + index + 1, records + count, records + index);
  records[count - 1].reset();
  RemoveFile(path);
  return kProblemOk;
}

namespace {

// The whole record: a block written alone would leave a file half old, half
// new if the program ended half-way.
ProblemResult SaveProblemFile(int index) {
  std::string path;
  ProblemFilePath(g_problemTable.root.keys[index], &path);
  return ReplaceFileWith(path, g_problemTable.records[index].get(), kProblemRecordSize)
             ? kProblemOk
             : kProblemNotWritten;
}

}  // namespace

ProblemResult SaveProblemHead(int index) {
  if (!IsProblem(index)) return kProblemBadIndex;
  return SaveProblemFile(index);
}

ProblemResult SaveProblemElement(int index, int element) {
  if (!IsProblem(index)) return kProblemBadIndex;
  if (element < 0 || element >= kProblemElements) return kProblemBadElement;
  return SaveProblemFile(index);
}

void CopyListedName(char (&field)[40], const char* name) {
  std::string_view text(name);
  GbkCopyToField(field, sizeof field, text.substr(0, GbkCutLength(text, kProblemNameMax)));
}

ProblemResult SetProblemName(int index, const char* name) {
  if (!IsProblem(index)) return kProblemBadIndex;
  if (!name) return kProblemBadName;
  CopyListedName(g_problemTable.records[index]->name, name);
  return kProblemOk;
}

ProblemResult SetProblemElementName(int index, int element, const char* name) {
  if (!IsProblem(index)) return kProblemBadIndex;
  if (element < 0 || element >= kProblemElements) return kProblemBadElement;
  if (!name) return kProblemBadName;
  ProblemElement& block = g_problemTable.records[index]->elements[element];
  GbkCopyToField(block.name, sizeof block.name, name);
  return kProblemOk;
}

ProblemResult LoadProblems() {
  std::string folder = ProblemFolder();
  std::string rootPath = ProblemRootPath();
  if (IsDirectory(folder) && PathExists(rootPath)) {
    ClearProblemTable();
    g_problemTable.rootStream = OpenKeptRecord(rootPath, &g_problemTable.root, kProblemRootSize);
    if (!g_problemTable.rootStream) return kProblemRootNotOpen;
    ProblemRoot& root = g_problemTable.root;
    root.count = CountOfStoredEntries(root.keys, root.count, kProblemSlots);
    for (uint32_t i = 0; i < root.count; ++i) {
      auto record = std::make_unique_for_overwrite<ProblemRecord>();
      if (!ReadRecordFile(PathOfProblem(root.keys[i]), record.get(), kProblemRecordSize))
        return kProblemFileUnreadable;
      SanitiseProblemRecord(record.get());
      g_problemTable.records[i] = std::move(record);
    }
    return kProblemOk;
  }
  ClearProblemTable();
  MakeDirs(g_workspaceRoot + "0");
  MakeDirs(folder);
  if (CreateFileWith(rootPath, &g_problemTable.root, kProblemRootSize, false,
                     &g_problemTable.rootStream) != CreateResult::kCreated)
    return kProblemRootNotOpen;
  int first = CreateProblem("第一个问题");
  return first < 0 ? static_cast<ProblemResult>(first) : kProblemCreated;
}
