#include "storage/frame_board.h"

#include <cstring>

#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/random.h"

FrameRootState g_frameRoot;
FrameSlot g_frameTable[kFrameSlots];

namespace {

std::string FrameRootPath() { return g_workspaceRoot + "0\\frame\\root.frame"; }

bool FrameInRange(int frame) { return frame >= 0 && frame < kFrameSlots; }

int BoardLimit() { return ClampTo<int32_t>(g_maxBoardsPerFrame, 0, kBoardSlots); }

}  // namespace

BoardRecord* GetBoardRecord(int frame, int board) {
  if (!FrameInRange(frame) || board < 0 || board >= kBoardSlots) return nullptr;
  return g_frameTable[frame].boards[board].get();
}

bool BoardFilePath(int frame, int board, std::string* out) {
  if (!FrameInRange(frame) || board < 0 || board >= kBoardSlots) return false;
  return ObjectKeyToPath(kKindBoard, out, &g_frameTable[frame].header.boardKeys[board], 0) ==
         kPathBuilt;
}

void SanitiseFrameRoot(FrameRoot* root) {
  root->frameCount = CapAt<uint32_t>(root->frameCount, kFrameNames);
  for (auto& name : root->names) name[sizeof name - 1] = '\0';
}

void SanitiseFrameHeader(FrameHeader* header) {
  header->boardCount = CapAt<uint32_t>(header->boardCount, kBoardSlots);
}

void SanitiseBoardRecord(BoardRecord* board) {
  board->caseCount = CapAt<uint32_t>(board->caseCount, kCaseSlots);
  board->name[sizeof board->name - 1] = '\0';
}

void ClearFrameTables() {
  std::memset(&g_frameRoot.image, 0, sizeof g_frameRoot.image);
  g_frameRoot.rootStream.reset();
  for (auto& stream : g_frameRoot.headerStreams) stream.reset();
  for (auto& slot : g_frameTable) {
    std::memset(&slot.header, 0, sizeof slot.header);
    for (auto& board : slot.boards) board.reset();
  }
}

FrameResult CreateFrameRoot() {
  std::memset(&g_frameRoot.image, 0, sizeof g_frameRoot.image);
  g_frameRoot.rootStream.reset();
  MakeDirs(g_workspaceRoot + "0");
  MakeDirs(g_workspaceRoot + "0\\frame\\");
  g_frameRoot.rootStream = CreateKeptFile(FrameRootPath(), &g_frameRoot.image, kFrameRootSize);
  return g_frameRoot.rootStream ? kFrameOk : kFrameRootNotOpen;
}

FrameResult OpenFrameRoot() {
  g_frameRoot.rootStream = OpenKeptFile(FrameRootPath(), &g_frameRoot.image, kFrameRootSize);
  if (!g_frameRoot.rootStream) return kFrameRootNotOpen;
  SanitiseFrameRoot(&g_frameRoot.image);
  return kFrameOk;
}

FrameResult OpenFrameHeader(int frame) {
  if (frame < 0 || frame >= kFrameNames) return kFrameBadIndex;
  std::string path;
  ObjectKeyToPath(kKindFrameHeader, &path, &g_frameRoot.image.headerKeys[frame], 0);
  FrameSlot& slot = g_frameTable[frame];
  g_frameRoot.headerStreams[frame] = OpenKeptFile(path, &slot.header, kFrameHeaderSize);
  if (!g_frameRoot.headerStreams[frame]) return kFrameHeaderNotOpen;
  SanitiseFrameHeader(&slot.header);
  return kFrameOk;
}

BoardResult LoadBoardRecordFile(int frame, int board) {
  std::string path;
  if (!BoardFilePath(frame, board, &path)) return kBoardBadRef;
  auto record = std::make_unique<BoardRecord>();
  if (!ReadFileStart(path, record.get(), sizeof *record)) return kBoardFileUnreadable;
  SanitiseBoardRecord(record.get());
  g_frameTable[frame].boards[board] = std::move(record);
  return kBoardOk;
}

int FindFrameByName(const char* name) {
  if (!name) return kNotFound;
  const FrameRoot& root = g_frameRoot.image;
  uint32_t count = CapAt<uint32_t>(root.frameCount, kFrameNames);
  for (uint32_t i = 0; i < count; ++i)
    if (FieldText(root.names[i], sizeof root.names[i]) == name) return static_cast<int>(i);
  return kNotFound;
}

int AddFrame(const char* name) {
  FrameRoot& root = g_frameRoot.image;
  if (root.frameCount >= kFrameNames) return kFrameListFull;
  // An empty name is refused too: the loader skips a frame whose name is
  // empty, and with it every board the frame holds.
  if (!name || name[0] == '\0' || std::strlen(name) > kFrameNameMax) return kFrameBadName;
  if (FindFrameByName(name) != kNotFound) return kFrameNameTaken;
  if (!g_frameRoot.rootStream) return kFrameRootNotOpen;

  uint32_t n = root.frameCount;
  root.frameCount = n + 1;
  std::memset(root.names[n], 0, sizeof root.names[n]);
  std::memcpy(root.names[n], name, std::strlen(name));
  MakeObjectKey(kKindFrameHeader, &root.headerKeys[n]);
  root.headerKeys[n].serial = NextSerial();
  WriteAtOffset(g_frameRoot.rootStream.get(), 0, &root, kFrameRootSize);

  FrameSlot& slot = g_frameTable[n];
  std::memset(&slot.header, 0, sizeof slot.header);
  for (auto& board : slot.boards) board.reset();

  std::string path;
  ObjectKeyToPath(kKindFrameHeader, &path, &root.headerKeys[n], 0);
  g_frameRoot.headerStreams[n] = CreateKeptFile(path, &slot.header, kFrameHeaderSize);
  return static_cast<int>(n);
}

BoardResult InitBoardRecord(BoardRecord* record, const char* name, const ObjectKey* key) {
  if (!record || !name || !key) return kBoardBadRef;
  std::memset(record, 0, sizeof *record);
  record->recordSize = kBoardRecordSize;
  record->zero5 = 0;
  record->ownKey = *key;
  record->modifiedStamp = *key;
  record->nodeHeaderA = -1;
  record->nodeHeaderB = -1;
  GbkCopyToField(record->name, sizeof record->name, name);
  return kBoardOk;
}

RefResult<BoardResult> CreateBoard(const char* name, ObjectKey* key, int slot, int frame) {
  RefResult<BoardResult> result{kBoardBadRef, NodeRef{kNodeCase, frame, slot, 0}};
  if (!name || !key || !FrameInRange(frame) || !g_frameRoot.headerStreams[frame]) return result;
  FrameSlot& fs = g_frameTable[frame];
  FrameHeader& header = fs.header;
  int limit = BoardLimit();

  int j;
  bool append = false;
  if (slot == -1) {
    // The capacity test comes first: a full frame does not reuse its
    // deleted slots.
    if (static_cast<int64_t>(header.boardCount) >= limit) {
      result.status = kBoardFrameFull;
      return result;
    }
    j = static_cast<int>(header.boardCount);
    for (uint32_t i = 0; i < header.boardCount; ++i) {
      if (header.boardKeys[i].kind == kKindDeletedBoard) {
        j = static_cast<int>(i);
        break;
      }
    }
    append = j == static_cast<int>(header.boardCount);
  } else {
    // A slot comes from the caller or a peer; only slots a frame may hold.
    if (slot < 0 || slot >= limit) {
      result.status = kBoardSlotOutOfRange;
      return result;
    }
    j = slot;
  }

  key->serial = NextSerial();
  auto record = std::make_unique<BoardRecord>();
  InitBoardRecord(record.get(), name, key);

  ObjectKey dirs = *key;
  dirs.kind = kKindBoard;
  MakeObjectDirs(dirs);
  std::string path;
  ObjectKeyToPath(kKindBoard, &path, key, 0);
  if (CreateFileWith(path, record.get(), kBoardRecordSize, false) != CreateResult::kCreated) {
    result.status = kBoardFileNotCreated;
    return result;
  }

  header.boardKeys[j] = *key;
  if (append) header.boardCount += 1;
  FILE* stream = g_frameRoot.headerStreams[frame].get();
  WriteAtOffset(stream, 0, &header.boardCount, 4);
  WriteAtOffset(stream, 4 + 16 * static_cast<int64_t>(j), &header.boardKeys[j], 16);
  fs.boards[j] = std::move(record);

  result.status = kBoardOk;
  result.ref.board = j;
  return result;
}

BoardResult RenameBoard(const char* name, const NodeRef& ref) {
  if (ref.kind != kNodeCase || !name) return kBoardBadRef;
  BoardRecord* record = GetBoardRecord(ref.frame, ref.board);
  if (!record) return kBoardBadRef;
  // Names reach here from the rename box and from peers (128 bytes): the
  // field keeps 31 bytes and its terminator.
  GbkCopyToField(record->name, sizeof record->name, name);
  std::string path;
  if (BoardFilePath(ref.frame, ref.board, &path))
    UpdateFileAt(path, kBoardNameOffset, record->name, sizeof record->name);
  return SaveBoardRecord(ref);
}

BoardResult DeleteBoard(const NodeRef& ref) {
  if (!FrameInRange(ref.frame) || ref.board < 0 || ref.board >= kBoardSlots) return kBoardBadRef;
  FrameSlot& fs = g_frameTable[ref.frame];
  FrameHeader& header = fs.header;
  if (ref.frame == 0 && ref.board == 0 && header.boardCount == 1) return kBoardLastBoard;
  if (header.boardCount == 0) return kBoardFrameEmpty;
  header.boardKeys[ref.board].kind = kKindDeletedBoard;
  if (BoardRecord* record = fs.boards[ref.board].get()) record->caseCount = 0;
  WriteAtOffset(g_frameRoot.headerStreams[ref.frame].get(), 0, &header, kFrameHeaderSize);
  return kBoardOk;
}

BoardResult SaveBoardRecord(const NodeRef& ref) {
  if (ref.kind != kNodeCase || !FrameInRange(ref.frame)) return kBoardBadRef;
  if (g_frameTable[ref.frame].header.boardCount == 0) return kBoardFrameEmpty;
  BoardRecord* record = GetBoardRecord(ref.frame, ref.board);
  if (!record) return kBoardBadRef;
  MakeModifiedStamp(record->ownKey, &record->modifiedStamp);
  std::string path;
  if (!BoardFilePath(ref.frame, ref.board, &path) ||
      !UpdateFileAt(path, 0, record, kBoardRecordSize))
    return kBoardNotWritten;
  return kBoardOk;
}

BoardResult ReloadBoardCases(const NodeRef& ref) {
  if (ref.kind != kNodeCase) return kBoardBadRef;
  BoardRecord* board = GetBoardRecord(ref.frame, ref.board);
  if (!board) return kBoardBadRef;
  uint32_t count = CapAt<uint32_t>(board->caseCount, kCaseSlots);
  for (uint32_t k = 0; k < count; ++k) {
    const ObjectKey& key = board->caseKeys[k];
    int slot = static_cast<int>(k);
    std::string path;
    if (ObjectKeyToPath(key.kind, &path, &key, 0) != kPathBuilt) continue;
    auto record = std::make_unique<CaseRecord>();
    if (!ReadCaseRecordFile(path, record.get())) continue;
    if (CaseRecord* loaded = g_caseGrid.Record(ref.frame, ref.board, slot))
      std::memcpy(loaded, record.get(), sizeof *loaded);
    else
      g_caseGrid.Put(ref.frame, ref.board, slot, std::move(record), nullptr);

    std::string bodyPath;
    ObjectKeyToPath(key.kind, &bodyPath, &key, 1);
    auto body = std::make_unique<CaseBody>();
    if (!ReadCaseBodyFile(bodyPath, body.get())) continue;
    if (CaseBody* loaded = g_caseGrid.Body(ref.frame, ref.board, slot))
      std::memcpy(loaded, body.get(), sizeof *loaded);
    else
      g_caseGrid.PutBody(ref.frame, ref.board, slot, std::move(body));
  }
  return kBoardOk;
}

BoardResult NormaliseCaseOrder(const NodeRef& ref) {
  if (ref.kind != kNodeCase) return kBoardBadRef;
  BoardRecord* board = GetBoardRecord(ref.frame, ref.board);
  if (!board) return kBoardBadRef;
  uint32_t n = CapAt<uint32_t>(board->caseCount, kCaseSlots);
  int seen[kCaseSlots + 1] = {};
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t order = board->caseKeys[i].order;
    if (order >= 1 && order <= n) ++seen[order];
  }
  bool permutation = true;
  for (uint32_t v = 1; v <= n; ++v) permutation = permutation && seen[v] == 1;
  if (permutation) return kBoardOk;
  for (uint32_t i = 0; i < n; ++i) board->caseKeys[i].order = static_cast<uint16_t>(i + 1);
  SaveBoardRecord(ref);
  return kBoardOrderRenumbered;
}
