#include "storage/workspace_load.h"

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/gbk.h"
#include "storage/capacities.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/entry_list.h"
#include "storage/frame_board.h"
#include "storage/object_key.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"

namespace {

// A path that names a regular file: a folder in a record's place opens but
// reads as nothing, and an all-zero record is not what the user stored.
bool IsRegularFile(const std::string& path) { return !path.empty() && FileLength(path) >= 0; }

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

// Reads case k of board (i, j) and its body into the grid.
LoadResult LoadCase(int i, int j, int k, float caseStep) {
  const ObjectKey key = g_frameTable[i].boards[j]->caseKeys[k];
  std::string path;
  ObjectKeyToLoadPath(key.kind, &path, &key, 0);
  auto record = std::make_unique<CaseRecord>();
  if (!IsRegularFile(path) || !ReadCaseRecordFile(path, record.get())) return kLoadNoCaseFile;
  CaseRecord* loaded = record.get();
  g_caseGrid.Put(i, j, k, std::move(record), nullptr);

  std::string bodyPath;
  ObjectKeyToLoadPath(key.kind, &bodyPath, &key, 1);
  auto body = std::make_unique<CaseBody>();
  if (!IsRegularFile(bodyPath) || !ReadCaseBodyFile(bodyPath, body.get())) return kLoadNoBodyFile;
  g_caseGrid.PutBody(i, j, k, std::move(body));

  loaded->form &= 3;
  ApplyAutoStatus(loaded);
  g_workspaceLoadProgress.SetText(FieldText(loaded->title, sizeof loaded->title));
  g_workspaceLoadProgress.AddPercentage(caseStep);
  BindCaseToTimeline(NodeRef{kNodeCase, i, j, k});
  return kLoadDone;
}

LoadResult LoadBoard(int i, int j, float step) {
  std::string path;
  if (!BoardFilePath(i, j, &path) || !IsRegularFile(path) || LoadBoardRecordFile(i, j) != kBoardOk)
    return kLoadNoBoardFile;
  BoardRecord* board = g_frameTable[i].boards[j].get();
  g_workspaceLoadProgress.SetText(FieldText(board->name, sizeof board->name));
  uint32_t count = board->caseCount;
  if (count == 0) {
    g_workspaceLoadProgress.AddPercentage(step);
    return kLoadDone;
  }
  NormaliseCaseOrder(NodeRef{kNodeCase, i, j, 0});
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

// Needs every board in memory: a link may point into any board.
void ValidateAllLinks() {
  uint32_t frames = g_frameRoot.image.frameCount;
  for (uint32_t i = 0; i < frames; ++i) {
    for (int j = 0; j < kBoardSlots; ++j) {
      const BoardRecord* board = GetBoardRecord(static_cast<int>(i), j);
      if (!board) continue;
      for (uint32_t k = 0; k < board->caseCount; ++k) {
        NodeRef ref{kNodeCase, static_cast<int32_t>(i), j, static_cast<int32_t>(k)};
        if (CaseRecord* record = GetCaseRecord(ref)) ValidateCaseLinks(record, ref);
      }
    }
  }
}

LoadResult LoadAll() {
  if (!HoldWorkspaceLock()) return kLoadWorkspaceUnavailable;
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

  ValidateAllLinks();
  g_workspaceLoadProgress.SetPercentage(100.0f);
  return storesWhole ? kLoadDone : kLoadStoresIncomplete;
}

// Removes link i: the entries after it move down one place in all four
// arrays and the freed last entries are zeroed.
void DropLink(CaseRecord* record, uint32_t i) {
  uint32_t count = record->linkCount;
  CaseLinkArrays& links = record->links;
  RemoveEntryAt(links.keys, count, i);
  RemoveEntryAt(links.targets, count, i);
  RemoveEntryAt(links.anchors, count, i);
  RemoveEntryAt(links.attributes, count, i);
  record->linkCount = count - 1;
}

bool LinkIsCurrent(const CaseRecord& record, uint32_t i) {
  const NodeRef target = record.links.targets[i];
  const CaseRecord* to = GetCaseRecord(target);  // null unless a stored case is loaded there
  return to && ObjectTimeKey(to->ownKey) == ObjectTimeKey(record.links.keys[i]);
}

}  // namespace

LoadResult LoadWorkspace() {
  g_workspaceLoadProgress.Reset();
  LoadResult result = LoadAll();
  g_workspaceLoadProgress.Finish(result);
  return result;
}

LoadResult ValidateCaseLinks(CaseRecord* record, const NodeRef& ref) {
  if (!record) return kLoadDone;
  record->linkCount = CapAt<uint32_t>(record->linkCount, kLinkSlots);
  bool dropped = false;
  uint32_t i = 0;
  while (i < record->linkCount) {
    if (LinkIsCurrent(*record, i)) {
      ++i;
      continue;
    }
    DropLink(record, i);
    dropped = true;
  }
  if (dropped) SaveCaseRecord(0, ref);
  return kLoadDone;
}
