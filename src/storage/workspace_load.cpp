#include "storage/workspace_load.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/hook_tables.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/folder_listing.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/record_memory.h"
#include "storage/repair_backup.h"
#include "storage/sentry_store.h"
#include "storage/store_file.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/worker_pool.h"
#include "storage/workspace_load_mend.h"

namespace {

// Changes the load had to write to a file and could not. Counted on the
// load's own thread only (the reading threads only read), once per open.
int g_loadWritesFailed = 0;

// Seeds a new workspace: frame "白板" with board "我的白板".
LoadResult CreateNewWorkspace() {
  ClearFrameTables();
  ClearCaseGrid();
  if (CreateFrameRoot() != kFrameOk) return kLoadNoFrameRoot;
  MakeDirs(g_workspaceRoot + "1");
  MakeDirs(g_workspaceRoot + "1\\case\\");
  MakeDirs(g_workspaceRoot + "1\\img\\");
  int frame = AddFrame("白板");
  if (frame < 0 || !g_frameRoot.headerStreams[frame]) return kLoadNoFrameHeader;
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  if (CreateBoard("我的白板", &key, -1, frame).status != kBoardOk) return kLoadNoBoardFile;
  g_newWorkspace = 1;
  return kLoadCreated;
}

// A frame and its first board, each in the frame AddFrame gave: when the
// frame cannot be added its board is not made, rather than put into a frame
// that holds something else.
void AddStandardFrame(const char* frameName, const char* boardName) {
  int frame = AddFrame(frameName);
  if (frame < 0) return;
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  CreateBoard(boardName, &key, -1, frame);
}

// Whether a record's own key names the files its board's entry names. Saves
// build the path from the own key: when the two differ, every save of the
// case would miss the file it was read from.
bool NamesItsOwnFiles(const ObjectKey& own, const ObjectKey& listed) {
  return SameObjectKey(own, listed) && IsCaseKind(own.kind) &&
         (own.kind & kKindDeletedFlag) == (listed.kind & kKindDeletedFlag);
}

// The board's entry names the file the record was read from: the record
// takes that key, and the file is rewritten with it.
void TakeListedKey(CaseRecord* record, const ObjectKey& listed, const std::string& path) {
  // Bytes 2 and 6..9 name nothing (in a board's entry they hold the order
  // number): the record keeps its own.
  ObjectKey taken = listed;
  taken.anchorKind = record->ownKey.anchorKind;
  taken.order = record->ownKey.order;
  taken.tag = record->ownKey.tag;
  record->ownKey = taken;
  if (!BackUpBeforeRepair(path) || !UpdateFileAt(path, 0, record, kCaseRecordSize)) {
    ++g_loadWritesFailed;
    return;
  }
  NoteRepair("案例自身的键与白板中的键不同，已改用白板中的键", path);
}

// A case's files as the reading threads left them: null where a file could
// not be read.
struct ReadCase {
  std::string path;
  std::string bodyPath;
  std::unique_ptr<CaseRecord> record;
  std::unique_ptr<CaseBody> body;
};

// Reads the record and body files of every case of board (i, j) on the
// pool's threads. Only reading happens here: the grid, the timeline and the
// progress are filled afterwards on the load's own thread, in slot order.
std::vector<ReadCase> ReadBoardCases(const BoardRecord& board, WorkerPool& readers) {
  uint32_t count = board.caseCount;
  std::vector<ReadCase> read(count);
  std::atomic<uint32_t> next{0};
  readers.RunOnAll([&] {
    for (uint32_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      const ObjectKey& key = board.caseKeys[k];
      ReadCase& c = read[k];
      ObjectKeyToLoadPath(key.kind, &c.path, &key, 0);
      c.record = LoadCaseRecordFile(c.path);
      if (!c.record) continue;
      ObjectKeyToLoadPath(key.kind, &c.bodyPath, &key, 1);
      c.body = LoadCaseBodyFile(c.bodyPath);
    }
  });
  return read;
}

// The text of a cut body: up to its first NUL, without the half character
// a cut may leave at its end.
std::string_view WholeCharacters(const std::string& held) {
  std::string_view text(held.c_str());
  size_t end = 0;
  while (end < text.size()) {
    size_t n = GbkCharLength(text, end);
    if (n == 1 && IsGbkLeadByte(static_cast<uint8_t>(text[end]))) break;
    end += n;
  }
  return text.substr(0, end);
}

// A listed case whose body file is missing, or cut short before it was
// written whole (a kill or a full disk while the case was made), still has
// its record: it loads with the text the file holds (none when missing),
// and the body file is written whole so that the case's saves find it. The
// short original is kept in the repair set and the user is to hear of it:
// text of the card is gone. Anything else in the body's place (a folder, a
// file that cannot be read) may still hold the text: it is left alone and
// the load stops there (null).
std::unique_ptr<CaseBody> MendBody(const std::string& path) {
  std::string held;
  bool missing = ListedPathIsMissing(path);
  if (!missing && (FileLength(path) < 0 || !ReadWholeFile(path, &held, kCaseBodySize - 1)))
    return nullptr;
  std::unique_ptr<CaseBody> body(new CaseBody);  // zero pages
  GbkCopyToField(body->text, sizeof body->text, WholeCharacters(held));
  bool written = BackUpBeforeRepair(path) && RememberUntoldRepair(kUntoldFilesDamaged) &&
                 (missing ? CreateFileWith(path, body.get(), kCaseBodySize, true) ==
                                CreateResult::kCreated
                          : ReplaceFileContents(path, body.get(), kCaseBodySize));
  if (!written) {
    ++g_loadWritesFailed;
    return body;
  }
  NoteRepair(missing ? "案例正文文件不存在，已建立空的正文"
                     : "案例正文文件不完整，已按其中的文字补成完整的正文",
             path);
  return body;
}

// Puts case k of board (i, j), read by ReadBoardCases, into the grid with
// its body, and applies what the load applies to every case.
LoadResult PlaceCase(int i, int j, int k, ReadCase& read, float caseStep) {
  const ObjectKey key = g_frameTable[i].boards[j]->caseKeys[k];
  if (!read.record) return kLoadNoCaseFile;
  CaseRecord* loaded = read.record.get();
  if (!NamesItsOwnFiles(loaded->ownKey, key)) TakeListedKey(loaded, key, read.path);
  g_caseGrid.Put(i, j, k, std::move(read.record), nullptr);
  if (!read.body) read.body = MendBody(read.bodyPath);
  if (!read.body) return kLoadNoBodyFile;
  g_caseGrid.PutBody(i, j, k, std::move(read.body));

  loaded->form &= 3;
  if (ApplyAutoStatus(loaded) != kCaseOk) ++g_loadWritesFailed;
  g_workspaceLoadProgress.SetText(FieldText(loaded->title, sizeof loaded->title));
  g_workspaceLoadProgress.AddPercentage(caseStep);
  BindCaseToTimeline(NodeRef{kNodeCase, i, j, k});
  return kLoadDone;
}

// The load's own renumbering of a board whose order numbers are not 1..n,
// kept and noted like every mend.
void NormaliseLoadedBoard(int i, int j, const std::string& path) {
  if (CaseOrderIsPermutation(*g_frameTable[i].boards[j])) return;
  if (!BackUpBeforeRepair(path) ||
      NormaliseCaseOrder(NodeRef{kNodeCase, i, j, 0}) != kBoardOrderRenumbered) {
    ++g_loadWritesFailed;
    return;
  }
  NoteRepair("白板中卡片的顺序号不是 1..n，已按位置重新编号", path);
}

LoadResult LoadBoard(int i, int j, float step, WorkerPool& readers) {
  std::string path;
  if (!BoardFilePath(i, j, &path) || LoadBoardRecordFile(i, j) != kBoardOk) return kLoadNoBoardFile;
  BoardRecord* board = g_frameTable[i].boards[j].get();
  if (!ClearEntriesPastCount(path, kBoardCaseKeysOffset, board->caseKeys, board->caseCount,
                             kCaseSlots))
    ++g_loadWritesFailed;
  g_workspaceLoadProgress.SetText(FieldText(board->name, sizeof board->name));
  uint32_t count = board->caseCount;
  if (count == 0) {
    g_workspaceLoadProgress.AddPercentage(step);
    return kLoadDone;
  }
  NormaliseLoadedBoard(i, j, path);
  std::vector<ReadCase> read = ReadBoardCases(*board, readers);
  float caseStep = step / static_cast<float>(count);
  for (uint32_t k = 0; k < count; ++k) {
    LoadResult r = PlaceCase(i, j, static_cast<int>(k), read[k], caseStep);
    if (r != kLoadDone) return r;
  }
  return kLoadDone;
}

// Board keys past frame i's slot count, up to the slots a frame may use
// (keys past those are never reached).
void ClearStaleBoardSlots(int i) {
  std::string path;
  ObjectKeyToPath(kKindFrameHeader, &path, &g_frameRoot.image.headerKeys[i], 0);
  FrameHeader& header = g_frameTable[i].header;
  auto usable = static_cast<uint32_t>(ClampTo<int32_t>(g_maxBoardsPerFrame, 0, kBoardSlots));
  if (!ClearEntriesPastCount(path, offsetof(FrameHeader, boardKeys), header.boardKeys,
                             header.boardCount, usable))
    ++g_loadWritesFailed;
}

LoadResult LoadFrame(int i, WorkerPool& readers) {
  if (OpenFrameHeader(i) != kFrameOk) return kLoadNoFrameHeader;
  const FrameRoot& root = g_frameRoot.image;
  ClearStaleBoardSlots(i);
  g_workspaceLoadProgress.SetText(FieldText(root.names[i], sizeof root.names[i]));
  g_workspaceLoadProgress.SetPercentage(0.0f);
  uint32_t slots = g_frameTable[i].header.boardCount;
  if (slots == 0) return kLoadDone;  // nothing to step through
  float step = 100.0f / static_cast<float>(slots);
  for (uint32_t j = 0; j < slots; ++j) {
    if (g_frameTable[i].header.boardKeys[j].kind == kKindDeletedBoard) {
      g_workspaceLoadProgress.AddPercentage(step);
      continue;
    }
    LoadResult r = LoadBoard(i, static_cast<int>(j), step, readers);
    if (r != kLoadDone) return r;
  }
  return kLoadDone;
}

LoadResult LoadAll() {
  if (!HoldWorkspaceLock()) return kLoadWorkspaceUnavailable;
  g_loadWritesFailed = 0;
  FolderListingScope listings;
  std::string frameFolder = g_workspaceRoot + "0\\frame\\";
  std::string rootPath = frameFolder + "root.frame";

  // Both create their store when it is missing. A store that is there but
  // did not load whole does not stop the frames; the result says so.
  ProblemResult problems = LoadProblems();
  SentryResult sentries = LoadSentries();
  bool storesWhole = (problems == kProblemOk || problems == kProblemCreated) &&
                     (sentries == kSentryOk || sentries == kSentryCreated);

  if (!IsDirectory(frameFolder) || !PathExists(rootPath)) return CreateNewWorkspace();

  ClearFrameTables();
  ClearCaseGrid();
  if (OpenFrameRoot() != kFrameOk) return kLoadNoFrameRoot;

  if (g_frameRoot.image.frameCount == 1) {
    AddStandardFrame("任务", "我的任务");
    AddStandardFrame("检查表", "我的检查表");
  }

  WorkerPool readers(WorkerPool::HelpersForReading());
  const FrameRoot& root = g_frameRoot.image;
  for (uint32_t i = 0; i < root.frameCount; ++i) {
    if (root.names[i][0] == '\0') continue;
    LoadResult r = LoadFrame(static_cast<int>(i), readers);
    if (r != kLoadDone) return r;
  }

  // These need every board in memory: a link or an element may name a case
  // of any board, and a month lists cases of every board.
  if (MendTimelineMonths() != kLoadDone) ++g_loadWritesFailed;
  if (ValidateAllCaseLinks() != kLoadDone) ++g_loadWritesFailed;
  if (DropUnlistedCasesFromElements() != kLoadDone) ++g_loadWritesFailed;
  if (MendCutPosClouds() != kLoadDone) ++g_loadWritesFailed;
  if (MendCutPictures() != kLoadDone) ++g_loadWritesFailed;
  g_workspaceLoadProgress.SetPercentage(100.0f);
  if (g_loadWritesFailed > 0) return kLoadNotWritten;
  return storesWhole ? kLoadDone : kLoadStoresIncomplete;
}

}  // namespace

WorkspaceLoadHooks g_workspaceLoadHooks;
[[maybe_unused]] static const bool g_workspaceLoadHooksListed =
    ListHookTable("g_workspaceLoadHooks", g_workspaceLoadHooks);

LoadResult LoadWorkspace() {
  PrepareResidentRecordBlocks();
  g_workspaceLoadProgress.Reset();
  LoadResult result = LoadAll();
  if ((result == kLoadDone || result == kLoadCreated) && g_workspaceLoadHooks.opened) g_workspaceLoadHooks.opened();
  g_workspaceLoadProgress.Finish(result);
  return result;
}
