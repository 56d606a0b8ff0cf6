#include "storage/frame_board.h"

#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/entry_list.h"
#include "storage/new_object_file.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"
#include "storage/unmade_objects.h"

FrameRootState g_frameRoot;
FrameSlot g_frameTable[kFrameSlots];

namespace {

std::string FrameRootPath() { return g_workspaceRoot + "0\\frame\\root.frame"; }

bool FrameInRange(int frame) { return frame >= 0 && frame < kFrameSlots; }

int BoardLimit() { return ClampTo<int32_t>(g_maxBoardsPerFrame, 0, kBoardSlots); }

std::string FrameHeaderPath(int frame) {
  std::string path;
  ObjectKeyToPath(kKindFrameHeader, &path, &g_frameRoot.image.headerKeys[frame], 0);
  return path;
}

// Replaces the frame's header file with its image in memory.
bool WriteFrameHeader(int frame) {
  return g_frameRoot.headerStreams[frame] &&
         ReplaceKeptFile(&g_frameRoot.headerStreams[frame], FrameHeaderPath(frame),
                         &g_frameTable[frame].header, kFrameHeaderSize);
}

bool WriteFrameRoot() {
  return ReplaceKeptFile(&g_frameRoot.rootStream, FrameRootPath(), &g_frameRoot.image,
                         kFrameRootSize);
}

// The key a board is noted under when its creation is refused: the one its
// frame's header lists and its file is named after.
ObjectKey BoardKey(int frame, int board) {
  ObjectKey key = g_frameTable[frame].header.boardKeys[board];
  key.kind = kKindBoard;
  return key;
}

// The key a frame is noted under: its header's, which "root.frame" lists.
ObjectKey FrameKey(int frame) {
  ObjectKey key = g_frameRoot.image.headerKeys[frame];
  key.kind = kKindFrameHeader;
  return key;
}

// The frame listed with this header key, or kNotFound when none is.
int FindFrameByKey(const ObjectKey& key) {
  const uint32_t count = CapAt<uint32_t>(g_frameRoot.image.frameCount, kFrameNames);
  for (uint32_t i = 0; i < count; ++i)
    if (SameObjectKey(g_frameRoot.image.headerKeys[i], key)) return static_cast<int>(i);
  return kNotFound;
}

// Whether (frame, board) is a live, loaded board of a listed frame holding
// this key.
bool IsBoardWithKey(int frame, int board, const ObjectKey& key) {
  if (frame < 0 || frame >= kFrameNames || board < 0 || board >= kBoardSlots) return false;
  if (static_cast<uint32_t>(frame) >= CapAt<uint32_t>(g_frameRoot.image.frameCount, kFrameNames))
    return false;
  const FrameHeader& header = g_frameTable[frame].header;
  const ObjectKey& listed = header.boardKeys[board];
  return static_cast<uint32_t>(board) < header.boardCount && listed.kind != kKindDeletedBoard &&
         SameObjectKey(listed, key) && GetBoardRecord(frame, board) != nullptr;
}

// Where a noted board is now: at the slot it was made in, or in any slot of
// a listed frame. False when it is gone (deleted since).
bool FindUnmadeBoard(const UnmadeObject& unmade, int* frame, int* board) {
  if (IsBoardWithKey(unmade.where.frame, unmade.where.board, unmade.key)) {
    *frame = unmade.where.frame;
    *board = unmade.where.board;
    return true;
  }
  for (int i = 0; i < kFrameNames; ++i)
    for (int j = 0; j < kBoardSlots; ++j)
      if (IsBoardWithKey(i, j, unmade.key)) {
        *frame = i;
        *board = j;
        return true;
      }
  return false;
}

// TakeUnmadeObject; without memory the object stays noted, for a later try.
std::function<void(bool)> TakeAgain(const ObjectKey& key, const NodeRef& where) {
  try {
    return TakeUnmadeObject(key, where);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

// Makes a board whose creation the disk refused whole again from memory:
// its file made or replaced, then its frame's header, which lists it; the
// writes tell `again`, which notes it again at a refusal. False when they
// could not all be queued (it is noted again then).
bool MakeBoardAgain(int frame, int board, const std::function<void(bool)>& again) {
  bool made = false;
  try {
    WatchStoreWrites watch(again);
    std::string path;
    made = BoardFilePath(frame, board, &path) &&
           MakeOrReplaceFileWith(path, GetBoardRecord(frame, board), kBoardRecordSize) &&
           WriteFrameHeader(frame);
  } catch (const std::bad_alloc&) {
  }
  if (!made) again(false);
  return made;
}

// The same for a frame: its header, then the frame list that names it.
bool MakeFrameAgain(int frame, const std::function<void(bool)>& again) {
  bool made = false;
  try {
    WatchStoreWrites watch(again);
    made = WriteFrameHeader(frame) && WriteFrameRoot();
  } catch (const std::bad_alloc&) {
  }
  if (!made) again(false);
  return made;
}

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
  root->frameCount = CountOfStoredEntries(root->headerKeys, root->frameCount, kFrameNames);
  for (auto& name : root->names) name[sizeof name - 1] = '\0';
}

void SanitiseFrameHeader(FrameHeader* header) {
  // Cut at what a frame can hold, not at the room of the record: a frame
  // counted past g_maxBoardsPerFrame could never take a board again.
  header->boardCount =
      CountOfStoredEntries(header->boardKeys, header->boardCount, static_cast<uint32_t>(BoardLimit()));
}

void SanitiseBoardRecord(BoardRecord* board) {
  board->caseCount = CountOfStoredEntries(board->caseKeys, board->caseCount, kCaseSlots);
  board->name[sizeof board->name - 1] = '\0';
}

bool CaseOrderIsPermutation(const BoardRecord& board) {
  uint32_t n = CapAt<uint32_t>(board.caseCount, kCaseSlots);
  int seen[kCaseSlots + 1] = {};
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t order = board.caseKeys[i].order;
    if (order >= 1 && order <= n) ++seen[order];
  }
  for (uint32_t v = 1; v <= n; ++v)
    if (seen[v] != 1) return false;
  return true;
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
  CreateFileWith(FrameRootPath(), &g_frameRoot.image, kFrameRootSize, false,
                 &g_frameRoot.rootStream);
  return g_frameRoot.rootStream ? kFrameOk : kFrameRootNotOpen;
}

FrameResult OpenFrameRoot() {
  g_frameRoot.rootStream = OpenKeptRecord(FrameRootPath(), &g_frameRoot.image, kFrameRootSize);
  if (!g_frameRoot.rootStream) return kFrameRootNotOpen;
  SanitiseFrameRoot(&g_frameRoot.image);
  return kFrameOk;
}

FrameResult OpenFrameHeader(int frame) {
  if (frame < 0 || frame >= kFrameNames) return kFrameBadIndex;
  FrameSlot& slot = g_frameTable[frame];
  g_frameRoot.headerStreams[frame] = OpenKeptRecord(FrameHeaderPath(frame), &slot.header, kFrameHeaderSize);
  if (!g_frameRoot.headerStreams[frame]) return kFrameHeaderNotOpen;
  SanitiseFrameHeader(&slot.header);
  return kFrameOk;
}

BoardResult LoadBoardRecordFile(int frame, int board) {
  std::string path;
  if (!BoardFilePath(frame, board, &path)) return kBoardBadRef;
  auto record = std::make_unique_for_overwrite<BoardRecord>();
  if (!ReadRecordFile(path, record.get(), sizeof *record)) return kBoardFileUnreadable;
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

  // The frame list's write is heard: one the disk refuses later, when the
  // frame stands in memory, has it made again (RemakeUnmadeFramesAndBoardsLocked).
  std::optional<CreationWatch> creation;
  std::optional<WatchStoreWrites> watch;
  try {
    creation.emplace();
    watch.emplace(creation->Heard());
  } catch (const std::bad_alloc&) {
    return kFrameFileNotCreated;
  }
  // The header file first: "root.frame" lists a frame only once its file
  // exists whole, or every later load would stop at it.
  uint32_t n = root.frameCount;
  FrameSlot& slot = g_frameTable[n];
  std::memset(&slot.header, 0, sizeof slot.header);
  ObjectKey key{};
  MakeObjectKey(kKindFrameHeader, &key);
  std::string path;
  FileHandle stream;
  auto headerPath = [](const ObjectKey& k) {
    std::string p;
    ObjectKeyToPath(kKindFrameHeader, &p, &k, 0);
    return p;
  };
  if (CreateNewObjectFile(&key, headerPath, [](const ObjectKey&) {}, &slot.header,
                          kFrameHeaderSize, &path, &stream) != CreateResult::kCreated)
    return kFrameFileNotCreated;

  const FrameRoot before = root;
  root.frameCount = n + 1;
  std::memset(root.names[n], 0, sizeof root.names[n]);
  std::memcpy(root.names[n], name, std::strlen(name));
  root.headerKeys[n] = key;
  if (!WriteFrameRoot()) {
    root = before;
    stream.reset();
    RemoveStoreFile(path);
    return kFrameRootNotWritten;
  }
  for (auto& board : slot.boards) board.reset();
  g_frameRoot.headerStreams[n] = std::move(stream);
  creation->Name(key);  // made: a refusal of the list's write notes it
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

  // The writes of its file and of the header that lists it are heard: one
  // the disk refuses later, when the board stands in memory, has it made
  // again with what was put on it (SaveBoardRecord and
  // RemakeUnmadeFramesAndBoardsLocked).
  std::optional<CreationWatch> creation;
  std::optional<WatchStoreWrites> watch;
  try {
    creation.emplace(NodeRef{kNodeCase, frame, j, 0});
    watch.emplace(creation->Heard());
  } catch (const std::bad_alloc&) {
    result.status = kBoardFileNotCreated;
    return result;
  }
  auto record = std::make_unique<BoardRecord>();
  InitBoardRecord(record.get(), name, key);
  ObjectKey dirs = *key;
  dirs.kind = kKindBoard;
  MakeObjectDirs(dirs);
  auto boardPath = [](const ObjectKey& k) {
    std::string p;
    ObjectKeyToPath(kKindBoard, &p, &k, 0);
    return p;
  };
  BoardRecord* made = record.get();
  auto stampKey = [made](const ObjectKey& k) {
    made->ownKey = k;
    made->modifiedStamp = k;
  };
  std::string path;
  if (CreateNewObjectFile(key, boardPath, stampKey, made, kBoardRecordSize, &path) !=
      CreateResult::kCreated) {
    result.status = kBoardFileNotCreated;
    return result;
  }

  // The frame header lists the board only now that its file is whole.
  const ObjectKey previousKey = header.boardKeys[j];
  const uint32_t previousCount = header.boardCount;
  header.boardKeys[j] = *key;
  if (append) header.boardCount += 1;
  if (!WriteFrameHeader(frame)) {
    header.boardKeys[j] = previousKey;
    header.boardCount = previousCount;
    RemoveStoreFile(path);
    result.status = kBoardHeaderNotWritten;
    return result;
  }
  fs.boards[j] = std::move(record);
  creation->Name(BoardKey(frame, j));  // made: a refusal of either write notes it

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
  return SaveBoardRecord(ref);
}

BoardResult DeleteBoard(const NodeRef& ref) {
  if (!FrameInRange(ref.frame) || ref.board < 0 || ref.board >= kBoardSlots) return kBoardBadRef;
  FrameSlot& fs = g_frameTable[ref.frame];
  FrameHeader& header = fs.header;
  if (ref.frame == 0 && ref.board == 0 && header.boardCount == 1) return kBoardLastBoard;
  if (header.boardCount == 0) return kBoardFrameEmpty;
  // The header's write is heard as a new frame's is: one the disk refuses
  // later would list the board again at the next open, so the frame is
  // noted and its header written again from memory
  // (RemakeUnmadeFramesAndBoardsLocked), and the end asks while it is not.
  std::optional<CreationWatch> rewrite;
  std::optional<WatchStoreWrites> watch;
  try {
    rewrite.emplace();
    watch.emplace(rewrite->Heard());
  } catch (const std::bad_alloc&) {
    return kBoardHeaderNotWritten;
  }
  const uint16_t kind = header.boardKeys[ref.board].kind;
  header.boardKeys[ref.board].kind = kKindDeletedBoard;
  if (!WriteFrameHeader(ref.frame)) {
    header.boardKeys[ref.board].kind = kind;
    return kBoardHeaderNotWritten;
  }
  rewrite->Name(FrameKey(ref.frame));
  if (BoardRecord* record = fs.boards[ref.board].get()) record->caseCount = 0;
  return kBoardOk;
}

BoardResult SaveBoardRecord(const NodeRef& ref) {
  if (ref.kind != kNodeCase || !FrameInRange(ref.frame)) return kBoardBadRef;
  if (g_frameTable[ref.frame].header.boardCount == 0) return kBoardFrameEmpty;
  BoardRecord* record = GetBoardRecord(ref.frame, ref.board);
  if (!record) return kBoardBadRef;
  MakeModifiedStamp(record->ownKey, &record->modifiedStamp);
  // A board whose creation the disk refused has no file to replace, nor a
  // header that lists it: it is made whole again.
  std::function<void(bool)> again;
  try {
    again = TakeUnmadeObject(BoardKey(ref.frame, ref.board), ref);
  } catch (const std::bad_alloc&) {
    return kBoardNotWritten;
  }
  if (again) return MakeBoardAgain(ref.frame, ref.board, again) ? kBoardOk : kBoardNotWritten;
  std::string path;
  if (!BoardFilePath(ref.frame, ref.board, &path) ||
      !ReplaceFileWith(path, record, kBoardRecordSize))
    return kBoardNotWritten;
  return kBoardOk;
}

bool BoardIsUnmade(int frame, int board) {
  if (!GetBoardRecord(frame, board)) return false;
  const ObjectKey key = BoardKey(frame, board);
  for (const UnmadeObject& unmade : UnmadeObjects())
    if (unmade.key.kind == kKindBoard && SameObjectKey(unmade.key, key)) return true;
  return false;
}

int RemakeUnmadeFramesAndBoardsLocked() {
  CriticalSectionGuard guard(g_caseStoreLock);
  int queued = 0;
  const std::vector<UnmadeObject> unmade = UnmadeObjects();
  // Boards first: a header names a board, and the frame list a header, only
  // after what it names is on the disk.
  for (const UnmadeObject& object : unmade) {
    if (object.key.kind != kKindBoard) continue;
    int frame = 0, board = 0;
    if (!FindUnmadeBoard(object, &frame, &board)) {
      ForgetUnmadeObject(object.key);
      continue;
    }
    if (std::function<void(bool)> again = TakeAgain(object.key, NodeRef{kNodeCase, frame, board, 0}))
      queued += MakeBoardAgain(frame, board, again);
  }
  for (const UnmadeObject& object : unmade) {
    if (object.key.kind != kKindFrameHeader) continue;
    const int frame = FindFrameByKey(object.key);
    if (frame == kNotFound || !g_frameRoot.headerStreams[frame]) {
      ForgetUnmadeObject(object.key);
      continue;
    }
    if (std::function<void(bool)> again = TakeAgain(object.key, {}))
      queued += MakeFrameAgain(frame, again);
  }
  return queued + RemakeUnmadeTimelineMonthsLocked();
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
    if (CaseRecord* loaded = g_caseGrid.Record(ref.frame, ref.board, slot)) {
      if (!RereadCaseRecordFile(path, loaded)) continue;
    } else {
      std::unique_ptr<CaseRecord> record = LoadCaseRecordFile(path);
      if (!record) continue;
      g_caseGrid.Put(ref.frame, ref.board, slot, std::move(record), nullptr);
    }

    std::string bodyPath;
    ObjectKeyToPath(key.kind, &bodyPath, &key, 1);
    if (CaseBody* loaded = g_caseGrid.Body(ref.frame, ref.board, slot)) {
      RereadCaseBodyFile(bodyPath, loaded);
    } else if (std::unique_ptr<CaseBody> body = LoadCaseBodyFile(bodyPath)) {
      g_caseGrid.PutBody(ref.frame, ref.board, slot, std::move(body));
    }
  }
  return kBoardOk;
}

BoardResult NormaliseCaseOrder(const NodeRef& ref) {
  if (ref.kind != kNodeCase) return kBoardBadRef;
  BoardRecord* board = GetBoardRecord(ref.frame, ref.board);
  if (!board) return kBoardBadRef;
  if (CaseOrderIsPermutation(*board)) return kBoardOk;
  uint32_t n = CapAt<uint32_t>(board->caseCount, kCaseSlots);
  for (uint32_t i = 0; i < n; ++i) board->caseKeys[i].order = static_cast<uint16_t>(i + 1);
  if (BoardResult saved = SaveBoardRecord(ref); saved != kBoardOk) return saved;
  return kBoardOrderRenumbered;
}
