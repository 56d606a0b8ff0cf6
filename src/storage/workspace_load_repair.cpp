// The repair pass of the workspace load.
#include <memory>
#include <string>

#include "platform/files.h"
#include "storage/case_grid.h"
#include "storage/entry_list.h"
#include "storage/folder_listing.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/repair_backup.h"
#include "storage/store_file.h"
#include "storage/store_writer.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_load.h"

namespace {

// Only a file that is not there counts as gone. A file that cannot be read
// (permissions, a read-only medium, a folder in its place) still holds the
// user's data, and dropping what refers to it would lose that data for good.
bool IsMissingFile(const std::string& path) { return ListedPathIsMissing(path); }

// A regular file too short to hold its record (emptied or cut short, as a
// power cut leaves a name whose data never reached the disk) holds nothing
// a load could use: it is damage like a lost file and mended as one. Either
// is mended once its original (if any) is kept and the user is to hear of
// it: what it held is gone from view.
bool IsCutRecordFile(const std::string& path, int64_t recordSize) {
  const int64_t length = FileLength(path);
  return length >= 0 && length < recordSize;
}
bool KeepDamagedFile(const std::string& path) {
  return BackUpBeforeRepair(path) && RememberUntoldRepair(kUntoldFilesDamaged);
}

// Removes key k of a board record: the keys after it move down one place
// and the freed last key is zeroed.
void RemoveCaseKey(BoardRecord* board, uint32_t k) {
  RemoveEntryAt(board->caseKeys, board->caseCount, k);
  board->caseCount -= 1;
}

// Whether the case's timeline entry is marked deleted. Only a deletion
// marks it, after the case has left its board: a board that still lists
// the case is the older record (its write was lost, or the board was
// deleted with its cases and brought back), and showing the case would
// have the boards and the timeline disagree for good.
bool DeletedInTimeline(const ObjectKey& key) {
  const int i = FindTimelineEntry(&key);
  const TimelineMonth* month = i >= 0 ? GetTimelineMonth(key.year, key.month) : nullptr;
  if (!month) return false;
  const uint16_t kind = month->entries[i].kind;
  return (kind & kKindDeletedFlag) != 0 &&
         (kind & ~kKindDeletedFlag) == (key.kind & ~kKindDeletedFlag);  // its entry, not a namesake's
}

// Drops the keys of the board's missing case files and of its cases the
// timeline lists as deleted, rewriting the whole record after each drop (a
// kill leaves the old board or the new one). The board's original is kept
// first; when it cannot be kept, or the board cannot be rewritten, the
// board is left as it is and the load reports the missing case. A deleted
// board keeps the cases it was deleted with: that they are listed there and
// deleted in the timeline is what keeps it deleted should its frame's
// header be rebuilt.
void RepairBoardKeys(const std::string& boardPath, BoardRecord* board, bool deletedBoard) {
  uint32_t k = 0;
  while (k < board->caseCount) {
    const ObjectKey key = board->caseKeys[k];
    std::string path;
    ObjectKeyToLoadPath(key.kind, &path, &key, 0);  // adopts a pending ".pass" file
    const bool cut = IsCutRecordFile(path, kCaseRecordSize);
    const bool gone = cut || IsMissingFile(path);
    if (!gone && (deletedBoard || !DeletedInTimeline(key))) {
      ++k;
      continue;
    }
    if ((gone && !KeepDamagedFile(path)) || !BackUpBeforeRepair(boardPath)) return;
    RemoveCaseKey(board, k);
    if (!ReplaceFileContents(boardPath, board, kBoardRecordSize)) return;
    NoteRepair(FormatText(!gone ? "白板 %s 列出的案例在时间线中已删除，已移除它的键"
                          : cut ? "白板 %s 列出的案例文件为空或不完整，已移除它的键"
                                : "白板 %s 列出的案例文件不存在，已移除它的键",
                          std::string(PathInWorkspace(boardPath)).c_str()),
               path);
  }
}

// The frame header's file, kept before the repair marks a board deleted in it.
bool KeepFrameHeader(int frame) {
  std::string path;
  ObjectKeyToPath(kKindFrameHeader, &path, &g_frameRoot.image.headerKeys[frame], 0);
  return BackUpBeforeRepair(path);
}

// An empty board in the place of the first frame's only board, whose file
// holds no record: the board keeps its key, and its cases are dropped (they
// stay on disk, listed nowhere).
void MendLastBoard(int frame, int board, const std::string& path) {
  auto record = std::make_unique<BoardRecord>();
  InitBoardRecord(record.get(), "我的白板", &g_frameTable[frame].header.boardKeys[board]);
  if (ReplaceFileContents(path, record.get(), kBoardRecordSize))
    NoteRepair("白板文件为空或不完整，已换成空白板", path);
}

void RepairBoard(int frame, int board) {
  // Deleted slots too: their key keeps the date and serial of the file.
  std::string path;
  if (!BoardFilePath(frame, board, &path)) return;
  const bool cut = IsCutRecordFile(path, kBoardRecordSize);
  FileHandle file(OpenFile(path, "rb+"));  // only a board that can be rewritten is mended
  if (!file || cut) {
    if (!cut && !IsMissingFile(path)) return;
    if (g_frameTable[frame].header.boardKeys[board].kind == kKindDeletedBoard) return;
    if (!KeepDamagedFile(path)) return;
    file.reset();
    if (!KeepFrameHeader(frame)) return;
    const BoardResult deleted = DeleteBoard(NodeRef{kNodeCase, frame, board, 0});
    if (deleted == kBoardOk)
      NoteRepair(cut ? "白板文件为空或不完整，已在框架中把它标为删除"
                     : "白板文件不存在，已在框架中把它标为删除",
                 path);
    // The one board of the first frame cannot go: a cut one becomes empty.
    if (deleted == kBoardLastBoard && cut) MendLastBoard(frame, board, path);
    return;
  }
  // A board file that holds no whole record is not mended: the load
  // reports it.
  auto record = std::make_unique_for_overwrite<BoardRecord>();
  if (!ReadRecordFile(path, record.get(), kBoardRecordSize)) return;
  SanitiseBoardRecord(record.get());
  RepairBoardKeys(path, record.get(),
                  g_frameTable[frame].header.boardKeys[board].kind == kKindDeletedBoard);
}

}  // namespace

LoadResult RepairWorkspace() {
  std::string frameFolder = g_workspaceRoot + "0\\frame\\";
  if (!IsDirectory(frameFolder) || !PathExists(frameFolder + "root.frame")) return kLoadNoFrameRoot;
  if (!HoldWorkspaceLock()) return kLoadWorkspaceUnavailable;
  // The repair lists folders and opens files on the disk itself: what the
  // open queued before it (a mended header's new board) lands first, or
  // that board would look lost and be marked deleted.
  FinishStoreWrites();
  FolderListingScope listings;

  ClearFrameTables();
  ClearCaseGrid();
  if (OpenFrameRoot() != kFrameOk) return kLoadNoFrameRoot;

  const FrameRoot& root = g_frameRoot.image;
  for (uint32_t i = 0; i < root.frameCount; ++i) {
    if (root.names[i][0] == '\0') continue;
    int frame = static_cast<int>(i);
    if (OpenFrameHeader(frame) != kFrameOk) return kLoadNoFrameHeader;
    uint32_t slots = g_frameTable[frame].header.boardCount;
    for (uint32_t j = 0; j < slots; ++j) RepairBoard(frame, static_cast<int>(j));
    g_frameRoot.headerStreams[frame].reset();
  }
  return kLoadDone;
}
