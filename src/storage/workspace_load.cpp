#include "storage/workspace_load.h"

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/repair_backup.h"
#include "storage/sentry_store.h"
#include "storage/store_file.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"

namespace {

// Changes the load had to write to a file and could not. The load runs on
// one thread, once per open.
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
  NoteRepair("案例自身的键与白板中的键不同，已改用白板中的键", path);
  if (!BackUpBeforeRepair(path) || !UpdateFileAt(path, 0, record, kCaseRecordSize))
    ++g_loadWritesFailed;
}

// Reads case k of board (i, j) and its body into the grid.
LoadResult LoadCase(int i, int j, int k, float caseStep) {
  const ObjectKey key = g_frameTable[i].boards[j]->caseKeys[k];
  std::string path;
  ObjectKeyToLoadPath(key.kind, &path, &key, 0);
  std::unique_ptr<CaseRecord> record = LoadCaseRecordFile(path);
  if (!record) return kLoadNoCaseFile;
  CaseRecord* loaded = record.get();
  if (!NamesItsOwnFiles(loaded->ownKey, key)) TakeListedKey(loaded, key, path);
  g_caseGrid.Put(i, j, k, std::move(record), nullptr);

  std::string bodyPath;
  ObjectKeyToLoadPath(key.kind, &bodyPath, &key, 1);
  std::unique_ptr<CaseBody> body = LoadCaseBodyFile(bodyPath);
  if (!body) return kLoadNoBodyFile;
  g_caseGrid.PutBody(i, j, k, std::move(body));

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
  NoteRepair("白板中卡片的顺序号不是 1..n，已按位置重新编号", path);
  if (!BackUpBeforeRepair(path) ||
      NormaliseCaseOrder(NodeRef{kNodeCase, i, j, 0}) != kBoardOrderRenumbered)
    ++g_loadWritesFailed;
}

LoadResult LoadBoard(int i, int j, float step) {
  std::string path;
  if (!BoardFilePath(i, j, &path) || LoadBoardRecordFile(i, j) != kBoardOk) return kLoadNoBoardFile;
  BoardRecord* board = g_frameTable[i].boards[j].get();
  g_workspaceLoadProgress.SetText(FieldText(board->name, sizeof board->name));
  uint32_t count = board->caseCount;
  if (count == 0) {
    g_workspaceLoadProgress.AddPercentage(step);
    return kLoadDone;
  }
  NormaliseLoadedBoard(i, j, path);
  float caseStep = step / static_cast<float>(count);
  for (uint32_t k = 0; k < count; ++k) {
    LoadResult r = LoadCase(i, j, static_cast<int>(k), caseStep);
    if (r != kLoadDone) return r;
  }
  return kLoadDone;
}

LoadResult LoadFrame(int i) {
  if (OpenFrameHeader(i) != kFrameOk) return kLoadNoFrameHeader;
  const FrameRoot& root = g_frameRoot.image;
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
    LoadResult r = LoadBoard(i, static_cast<int>(j), step);
    if (r != kLoadDone) return r;
  }
  return kLoadDone;
}

LoadResult LoadAll() {
  if (!HoldWorkspaceLock()) return kLoadWorkspaceUnavailable;
  g_loadWritesFailed = 0;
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

  const FrameRoot& root = g_frameRoot.image;
  for (uint32_t i = 0; i < root.frameCount; ++i) {
    if (root.names[i][0] == '\0') continue;
    LoadResult r = LoadFrame(static_cast<int>(i));
    if (r != kLoadDone) return r;
  }

  // Needs every board in memory: a link may point into any board.
  if (ValidateAllCaseLinks() != kLoadDone) ++g_loadWritesFailed;
  g_workspaceLoadProgress.SetPercentage(100.0f);
  if (g_loadWritesFailed > 0) return kLoadNotWritten;
  return storesWhole ? kLoadDone : kLoadStoresIncomplete;
}

}  // namespace

LoadResult LoadWorkspace() {
  g_workspaceLoadProgress.Reset();
  LoadResult result = LoadAll();
  g_workspaceLoadProgress.Finish(result);
  return result;
}
