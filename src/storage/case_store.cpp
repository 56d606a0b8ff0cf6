#include "storage/case_store.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/frame_board.h"
#include "storage/random.h"
#include "storage/store_file.h"
#include "storage/timeline.h"

namespace {

bool CaseFilesExist(const ObjectKey& key) {
  std::string head, body;
  ObjectKeyToPath(key.kind, &head, &key, 0);
  ObjectKeyToPath(key.kind, &body, &key, 1);
  return PathExists(head) || PathExists(body);
}

// Appends a key to a board in memory and in its ".frame" file.
int AppendCaseKey(int frame, int board, BoardRecord* record, const ObjectKey& key) {
  uint32_t n = record->caseCount;
  record->caseCount = n + 1;
  record->caseKeys[n] = key;
  record->caseKeys[n].order = static_cast<uint16_t>(n + 1);
  std::string path;
  if (BoardFilePath(frame, board, &path)) {
    FileHandle f(OpenFile(path, "rb+"));
    if (f) {
      WriteAtOffset(f.get(), kBoardCaseCountOffset, &record->caseCount, 4);
      WriteAtOffset(f.get(), kBoardCaseKeysOffset + 16 * static_cast<int64_t>(n),
                    &record->caseKeys[n], 16);
    }
  }
  return static_cast<int>(n);
}

// Writes a new case's record file, registers it with the timeline and the
// board, and puts it into the grid.
NodeRef StoreCase(std::unique_ptr<CaseRecord> record, const ObjectKey& key, int frame, int board,
                  BoardRecord* boardRecord) {
  NodeRef result{kStoreBadArgument, frame, board, 0};
  std::string path;
  if (ObjectKeyToPath(key.kind, &path, &key, 0) != kPathBuilt) return result;
  switch (CreateFileWith(path, record.get(), kCaseRecordSize, true)) {
    case CreateResult::kCreated: break;
    case CreateResult::kExists: result.kind = kStoreFileExists; return result;
    case CreateResult::kFailed: result.kind = kStoreWriteFailed; return result;
  }
  AddTimelineKeyKeepSerial(&key);
  int n = AppendCaseKey(frame, board, boardRecord, key);
  g_caseGrid.Put(frame, board, n, std::move(record), nullptr);
  result.kind = 0;
  result.slot = n;
  return result;
}

// The board a new case goes to, or null with the status set.
BoardRecord* TargetBoard(int frame, int board, NodeRef* result) {
  BoardRecord* record = GetBoardRecord(frame, board);
  if (!record) return nullptr;
  if (record->caseCount >= static_cast<uint32_t>(kCaseSlots)) {
    result->kind = kStoreBoardFull;
    return nullptr;
  }
  return record;
}

}  // namespace

int SaveCaseRecord(int mode, const NodeRef& ref) {
  if (ref.kind != NODE_CASE) return -1;
  CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, ref.slot);
  if (!record) return -1;
  MakeModifiedStamp(record->ownKey, &record->modifiedStamp);
  int result = 0;
  if (mode == 0 || mode == 2) {
    record->bodyLinkWord = 0;
    std::string path;
    if (ObjectKeyToPath(record->ownKey.kind, &path, &record->ownKey, 0) != kPathBuilt ||
        !UpdateFileAt(path, 0, record, kCaseRecordSize))
      result = -2;
  }
  if (mode == 2) {
    CaseBody* body = g_caseGrid.Body(ref.frame, ref.board, ref.slot);
    std::string path;
    bool written = body &&
                   ObjectKeyToPath(record->ownKey.kind, &path, &record->ownKey, 1) == kPathBuilt &&
                   UpdateFileAt(path, 0, body, kCaseBodySize);
    if (!written && result == 0) result = -3;
  }
  return result;
}

int SaveCaseRecordLocked(const NodeRef& ref) {
  CriticalSectionGuard guard(g_caseStoreLock);
  return SaveCaseRecord(0, ref);
}

NodeRef StoreNewCase(const char* title, ObjectKey* key, int newSerial, int frame, int board) {
  NodeRef result{kStoreBadArgument, frame, board, 0};
  if (!title || !key || !IsCaseKind(key->kind)) return result;
  BoardRecord* boardRecord = TargetBoard(frame, board, &result);
  if (!boardRecord) return result;
  if (newSerial == 1) {
    // Two cases made in the same second differ only by their serial: draw
    // until the name is free, so a new case never lands on another's files.
    int tries = 0;
    do {
      key->serial = NextSerial();
    } while (CaseFilesExist(*key) && ++tries < 65536);
  }
  auto record = std::make_unique<CaseRecord>();
  InitCaseRecord(record.get(), title, key);
  return StoreCase(std::move(record), *key, frame, board, boardRecord);
}

NodeRef StoreReceivedCase(const ObjectKey* key, const void* image, int frame, int board) {
  NodeRef result{kStoreBadArgument, frame, board, 0};
  if (!key || !image || !IsCaseKind(key->kind)) return result;
  BoardRecord* boardRecord = TargetBoard(frame, board, &result);
  if (!boardRecord) return result;
  auto record = std::make_unique<CaseRecord>();
  std::memcpy(record.get(), image, kCaseRecordSize);
  SanitiseCaseRecord(record.get());
  return StoreCase(std::move(record), *key, frame, board, boardRecord);
}

int CreateCaseBodyFile(const NodeRef& ref) {
  CaseRecord* record = GetCaseRecord(ref);
  CaseBody* body = GetCaseBody(ref);
  if (!record || !body) return -1;
  std::string path;
  if (ObjectKeyToPath(record->ownKey.kind, &path, &record->ownKey, 1) != kPathBuilt) return -1;
  switch (CreateFileWith(path, body, kCaseBodySize, true)) {
    case CreateResult::kCreated: return 0;
    case CreateResult::kExists: return -2;
    case CreateResult::kFailed: break;
  }
  return -3;
}

int FindFreeContentSlot(const NodeRef& ref) {
  CaseRecord* record = g_caseGrid.Record(ref.frame, ref.board, ref.slot);
  if (!record) return -1;
  for (int i = 0; i < kContentSlots; ++i)
    if (record->contents[i].type == CONTENT_FREE) return i;
  return -1;
}

bool ReadCaseRecordFile(std::string_view path, CaseRecord* record) {
  if (!ReadFileStart(path, record, kCaseRecordSize)) return false;
  SanitiseCaseRecord(record);
  return true;
}

bool ReadCaseBodyFile(std::string_view path, CaseBody* body) {
  if (!ReadFileStart(path, body, kCaseBodySize)) return false;
  SanitiseCaseBody(body);
  return true;
}
