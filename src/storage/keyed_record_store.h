// One keyed list of records, as the problems and the sentries are kept: a
// root file in the list's own folder that counts and lists the objects'
// keys (held open), one file per object named after its key, and a table in
// memory with the root image and the records in list order. A list says
// what differs through a small description type:
//
//   struct List {
//     using Record = ...;              // the packed file image
//     using Result = ...;              // the list's own result enum
//     static constexpr uint32_t kKind; // of the keys it makes
//     static constexpr const char* kName;  // "problem": folder "0\problem\", root "root.problem"
//     static constexpr int kSlots;     // room in the table
//     static constexpr KeyedListResults<Result> kResults;
//     static auto& Table();            // root, rootStream, records
//     static int32_t Limit();          // the configured capacity
//     static std::string PathOf(const ObjectKey& key);
//     static void TakeKey(Record& record, const ObjectKey& key);  // a new object's key
//     static void FillNew(Record& record, ...);  // a new object's fields past the name
//     static void Sanitise(Record* record);      // after every read
//   };
//
// The records are held either in the table itself (an array of records) or
// one allocation each (an array of unique_ptr): the few steps that touch
// them come in both forms below. Only the list stores include this file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/entry_list.h"
#include "storage/key_root.h"
#include "storage/new_object_file.h"
#include "storage/problem_store.h"  // the name rule both lists share: kProblemNameMax, CopyListedName
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/unmade_objects.h"
#include "storage/utilities.h"

// What each step returns, in the list's own result enum.
template <class Result>
struct KeyedListResults {
  Result ok, created, tableFull, badName, nameTaken, rootNotOpen, tableEmpty, badIndex, notWritten,
      fileUnreadable, fileNotCreated, rootNotWritten;
};

// ---- the two ways a table holds its records ----

template <class Record, size_t N>
Record* RecordIn(std::unique_ptr<Record> (&records)[N], int i) {
  return records[i].get();
}
template <class Record, size_t N>
Record* RecordIn(Record (&records)[N], int i) {
  return &records[i];
}

template <class Record, size_t N>
void PutRecord(std::unique_ptr<Record> (&records)[N], int i, std::unique_ptr<Record> record) {
  records[i] = std::move(record);
}
template <class Record, size_t N>
void PutRecord(Record (&records)[N], int i, std::unique_ptr<Record> record) {
  records[i] = *record;
}

// Record i of the first count leaves; the later ones move down one place
// and the freed last place is emptied (released, or zeroed in place).
template <class Record, size_t N>
void RemoveRecordAt(std::unique_ptr<Record> (&records)[N], uint32_t count, uint32_t i) {
  std::move(records + i + 1, records + count, records + i);
  records[count - 1].reset();
}
template <class Record, size_t N>
void RemoveRecordAt(Record (&records)[N], uint32_t count, uint32_t i) {
  RemoveEntryAt(records, count, i);
}

template <class Record, size_t N>
void ClearRecords(std::unique_ptr<Record> (&records)[N]) {
  for (auto& record : records) record.reset();
}
template <class Record, size_t N>
void ClearRecords(Record (&records)[N]) {
  std::memset(records, 0, sizeof records);
}

// ---- the list ----

template <class List>
std::string ListFolder() {
  return g_workspaceRoot + "0\\" + List::kName + "\\";
}

template <class List>
std::string ListRootPath() {
  return ListFolder<List>() + "root." + List::kName;
}

// The record at a listed index (within the count and loaded), or null.
template <class List>
typename List::Record* ListedRecord(int index) {
  auto& table = List::Table();
  if (index < 0 || index >= List::kSlots || static_cast<uint32_t>(index) >= table.root.count)
    return nullptr;
  return RecordIn(table.records, index);
}

template <class List>
bool IsListed(int index) {
  return ListedRecord<List>(index) != nullptr;
}

template <class List>
void ClearList() {
  auto& table = List::Table();
  std::memset(&table.root, 0, sizeof table.root);
  table.rootStream.reset();
  ClearRecords(table.records);
}

template <class List>
int FindListedByName(const char* name) {
  if (!name) return kNotFound;
  auto& table = List::Table();
  uint32_t n = CapAt<uint32_t>(table.root.count, List::kSlots);
  for (uint32_t i = 0; i < n; ++i) {
    const auto* record = RecordIn(table.records, static_cast<int>(i));
    if (record && FieldText(record->name, sizeof record->name) == name) return static_cast<int>(i);
  }
  return kNotFound;
}

// The new object's index, or a refusal (the capacity test comes first).
// List::FillNew(record, args...) sets the list's own fields past the name.
template <class List, class... Args>
int CreateListed(const char* name, const Args&... args) {
  using Record = typename List::Record;
  constexpr auto& results = List::kResults;
  auto& table = List::Table();
  auto& root = table.root;
  if (root.count >= static_cast<uint32_t>(ClampTo<int32_t>(List::Limit(), 0, List::kSlots)))
    return results.tableFull;
  if (!name || std::strlen(name) > kProblemNameMax) return results.badName;
  if (FindListedByName<List>(name) != kNotFound) return results.nameTaken;
  if (!table.rootStream) return results.rootNotOpen;

  auto record = std::make_unique<Record>();
  std::memset(record.get(), 0, sizeof *record);
  std::memcpy(record->name, name, std::strlen(name));
  List::FillNew(*record, args...);

  // Each write is heard: one the disk refuses later, when the object
  // stands in memory, has it made again (SaveListed).
  std::optional<CreationWatch> creation;
  std::optional<WatchStoreWrites> watch;
  try {
    creation.emplace();
    watch.emplace(creation->Heard());
  } catch (const std::bad_alloc&) {
    return results.fileNotCreated;
  }
  // The file first: the root lists an object only once its file exists
  // whole, or every later load would stop at it.
  ObjectKey key{};
  MakeObjectKey(List::kKind, &key);
  Record* made = record.get();
  std::string path;
  if (CreateNewObjectFile(&key, List::PathOf, [made](const ObjectKey& k) { List::TakeKey(*made, k); },
                          made, sizeof(Record), &path) != CreateResult::kCreated)
    return results.fileNotCreated;
  creation->Name(key);

  uint32_t n = root.count;
  if (!ListKeyInRoot(root, key, &table.rootStream, ListRootPath<List>())) {
    RemoveStoreFile(path);
    return results.rootNotWritten;
  }
  PutRecord(table.records, static_cast<int>(n), std::move(record));
  return static_cast<int>(n);
}

template <class List>
typename List::Result DeleteListed(int index) {
  constexpr auto& results = List::kResults;
  auto& table = List::Table();
  auto& root = table.root;
  if (root.count == 0) return results.tableEmpty;
  if (!IsListed<List>(index)) return results.badIndex;
  std::string path = List::PathOf(root.keys[index]);

  // The root is rewritten before anything else changes: a root that still
  // lists an object whose file is gone would stop every later load.
  uint32_t count = CapAt<uint32_t>(root.count, List::kSlots);
  if (!UnlistKeyInRoot(root, count, static_cast<uint32_t>(index), &table.rootStream,
                       ListRootPath<List>()))
    return results.rootNotWritten;
  RemoveRecordAt(table.records, count, static_cast<uint32_t>(index));
  RemoveStoreFile(path);
  return results.ok;
}

// The whole record: a block written alone would leave a file half old, half
// new if the program ended half-way. An object whose creation the disk
// refused is made whole again: its file made or replaced and the root that
// lists it written again.
template <class List>
typename List::Result SaveListed(int index) {
  const auto* record = ListedRecord<List>(index);
  if (!record) return List::kResults.badIndex;
  auto& table = List::Table();
  const ObjectKey key = table.root.keys[index];
  std::function<void(bool)> again;
  try {
    again = TakeUnmadeObject(key);
  } catch (const std::bad_alloc&) {
    return List::kResults.notWritten;
  }
  if (!again)
    return ReplaceFileWith(List::PathOf(key), record, sizeof *record) ? List::kResults.ok
                                                                    : List::kResults.notWritten;
  bool made = false;
  try {
    WatchStoreWrites watch(again);
    made = MakeOrReplaceFileWith(List::PathOf(key), record, sizeof *record) &&
           ReplaceKeptFile(&table.rootStream, ListRootPath<List>(), &table.root, sizeof table.root);
  } catch (const std::bad_alloc&) {
  }
  if (!made) again(false);
  return made ? List::kResults.ok : List::kResults.notWritten;
}

// Makes every object of the list again whose creation the disk refused; one
// the list no longer holds is let go.
template <class List>
void RemakeUnmadeListed() {
  auto& root = List::Table().root;
  const uint32_t n = CapAt<uint32_t>(root.count, List::kSlots);
  for (const UnmadeObject& unmade : UnmadeObjects()) {
    if (unmade.key.kind != List::kKind) continue;
    uint32_t i = 0;
    while (i < n && !SameObjectKey(root.keys[i], unmade.key)) ++i;
    if (i == n) ForgetUnmadeObject(unmade.key);
    else SaveListed<List>(static_cast<int>(i));
  }
}

template <class List>
typename List::Result RenameListed(int index, const char* name) {
  auto* record = ListedRecord<List>(index);
  if (!record) return List::kResults.badIndex;
  if (!name) return List::kResults.badName;
  CopyListedName(record->name, name);
  return List::kResults.ok;
}

// Reads the list when its folder and root exist; otherwise makes both and
// the first object with makeFirst() (a CreateListed call).
template <class List, class MakeFirst>
typename List::Result LoadList(MakeFirst makeFirst) {
  using Record = typename List::Record;
  constexpr auto& results = List::kResults;
  auto& table = List::Table();
  std::string folder = ListFolder<List>();
  std::string rootPath = ListRootPath<List>();
  if (IsDirectory(folder) && PathExists(rootPath)) {
    ClearList<List>();
    table.rootStream = OpenKeptRecord(rootPath, &table.root, sizeof table.root);
    if (!table.rootStream) return results.rootNotOpen;
    auto& root = table.root;
    root.count = CountOfStoredEntries(root.keys, root.count, List::kSlots);
    for (uint32_t i = 0; i < root.count; ++i) {
      auto record = std::make_unique_for_overwrite<Record>();
      if (!ReadRecordFile(List::PathOf(root.keys[i]), record.get(), sizeof(Record)))
        return results.fileUnreadable;
      List::Sanitise(record.get());
      PutRecord(table.records, static_cast<int>(i), std::move(record));
    }
    return results.ok;
  }
  ClearList<List>();
  MakeDirs(g_workspaceRoot + "0");
  MakeDirs(folder);
  if (CreateFileWith(rootPath, &table.root, sizeof table.root, false, &table.rootStream) !=
      CreateResult::kCreated)
    return results.rootNotOpen;
  int first = makeFirst();
  return first < 0 ? static_cast<typename List::Result>(first) : results.created;
}
