/*
 * Tests the workspace load against a workspace in temp storage. The fixture's Open runs the load
 * thread's steps in order: clear the stores, open the header, load the timeline index, repair,
 * load, then finish queued writes. Tests build content through the store APIs, close, damage or
 * change files on disk, reopen, and then check both the records in memory and the files the load
 * mended. The cases cover seeding a new workspace, the standard frames, the lock, dropped cases
 * and links, stopping on missing files, and a byte-for-byte round trip.
 */
#include "storage/workspace_load.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/coding.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "platform/workspace_lock.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/frame_board.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/timeline.h"
#include "storage/workspace_header.h"
#include "storage/workspace_stores.h"
#include "workspace_fixture.h"

namespace {

TEST_F(WorkspaceLoadTest, ClearingTheStoresLeavesNothingOfTheWorkspace) {
  MakeStandardWorkspace();
  NodeRef c = AddCase(0, 0, "一张");
  ASSERT_NE(GetCaseRecord(c), nullptr);
  ASSERT_NE(GetTimelineMonth(GetCaseRecord(c)->ownKey.year, GetCaseRecord(c)->ownKey.month),
            nullptr);
  // Clearing alone, without Close, must empty every store: records, file streams, and the counts
  // of frames and timeline years.
  ClearWorkspaceStores();
  EXPECT_EQ(GetCaseRecord(c), nullptr);
  EXPECT_EQ(GetBoardRecord(0, 0), nullptr);
  EXPECT_EQ(+g_frameRoot.image.frameCount, 0u);
  EXPECT_EQ(g_frameRoot.rootStream, nullptr);
  EXPECT_EQ(g_frameRoot.headerStreams[0], nullptr);
  EXPECT_EQ(GetProblemRecord(0), nullptr);
  EXPECT_EQ(g_problemTable.rootStream, nullptr);
  EXPECT_EQ(GetSentryRecord(0), nullptr);
  EXPECT_EQ(g_sentryTable.rootStream, nullptr);
  EXPECT_EQ(g_timelineIndex.rootStream, nullptr);
  EXPECT_EQ(+g_timelineIndex.root.yearCount, 0u);
}

TEST_F(WorkspaceLoadTest, NewWorkspaceIsSeededAndGetsTheStandardFramesOnce) {
  LoadResult repaired = kLoadDone;
  // A first open finds no frame root during repair, seeds the workspace and reports kLoadCreated.
  ASSERT_EQ(Open(&repaired), kLoadCreated);
  EXPECT_EQ(repaired, kLoadNoFrameRoot);
  EXPECT_EQ(g_newWorkspace, 1);
  EXPECT_TRUE(g_workspaceLoadProgress.Finished());
  EXPECT_EQ(g_workspaceLoadProgress.Result(), kLoadCreated);

  // The seeded root file holds a 32-bit frame count of 1, followed by the first frame name at byte
  // 4.
  std::string root = Contents(At("0\\frame\\root.frame"));
  ASSERT_EQ(root.size(), kFrameRootSize);
  EXPECT_EQ(coding::GetU32(reinterpret_cast<const uint8_t*>(root.data())), 1u);
  EXPECT_STREQ(root.data() + 4, "白板");
  EXPECT_EQ(StoredFrameHeader(0).boardCount, 1u);
  EXPECT_EQ(BoardName(0, 0), "我的白板");
  ASSERT_NE(GetProblemRecord(0), nullptr);
  EXPECT_STREQ(GetProblemRecord(0)->name, "第一个问题");
  ASSERT_NE(GetSentryRecord(0), nullptr);
  EXPECT_STREQ(GetSentryRecord(0)->name, "第一个岗哨");
  EXPECT_TRUE(IsDirectory(At("1\\case\\")));
  EXPECT_TRUE(IsDirectory(At("1\\img\\")));

  // One frame: the two standard frames are added, once.
  for (int pass = 0; pass < 2; ++pass) {
    // Two reopen passes. The first adds the two standard frames; the second must find them by name
    // and add nothing, so the count stays 3 and each frame keeps one board.
    Close();
    ASSERT_EQ(Open(&repaired), kLoadDone) << pass;
    EXPECT_EQ(repaired, kLoadDone);
    EXPECT_EQ(g_newWorkspace, 0);
    ASSERT_EQ(g_frameRoot.image.frameCount, 3u);
    EXPECT_EQ(FrameName(0), "白板");
    EXPECT_EQ(FrameName(1), "任务");
    EXPECT_EQ(FrameName(2), "检查表");
    EXPECT_EQ(BoardName(1, 0), "我的任务");
    EXPECT_EQ(BoardName(2, 0), "我的检查表");
    for (int f = 0; f < 3; ++f) EXPECT_EQ(StoredFrameHeader(f).boardCount, 1u) << f;
    EXPECT_EQ(g_workspaceLoadProgress.Percentage(), 100.0f);
    EXPECT_EQ(g_workspaceLoadProgress.Result(), kLoadDone);
  }
}

TEST_F(WorkspaceLoadTest, WorkspaceOpenElsewhereIsLeftAlone) {
  WorkspaceLock other;
  // The lock folder is dir_/ws, which matches the fixture's ws.tqs path. Holding it first makes
  // the load refuse before it seeds anything.
  ASSERT_TRUE(other.Acquire(dir_ + "/ws"));
  EXPECT_EQ(LoadWorkspace(), kLoadWorkspaceUnavailable);
  EXPECT_EQ(g_workspaceLoadProgress.Result(), kLoadWorkspaceUnavailable);
  EXPECT_FALSE(PathExists(At("0\\frame\\root.frame")));  // not seeded
  EXPECT_FALSE(PathExists(At("0\\problem\\")));

  other.Release();
  ASSERT_EQ(Open(), kLoadCreated);
  // After a successful Open this process holds the lock, so the second WorkspaceLock cannot take
  // it until Close releases it. Repair then refuses in the same way the load did.
  EXPECT_FALSE(other.Acquire(dir_ + "/ws"));  // now this program holds it
  Close();
  ASSERT_TRUE(other.Acquire(dir_ + "/ws"));
  EXPECT_EQ(RepairWorkspace(), kLoadWorkspaceUnavailable);
}

TEST_F(WorkspaceLoadTest, IncompleteProblemStoreIsReported) {
  MakeStandardWorkspace();
  int second = CreateProblem("第二个问题");
  ASSERT_GE(second, 0);
  std::string path;
  ASSERT_TRUE(ProblemFilePath(GetProblemRecord(second)->ownKey, &path));
  Close();
  // A folder in its place, which may hold the user's data (a lost or cut
  // file is mended instead).
  ASSERT_TRUE(RemoveFile(path));
  ASSERT_TRUE(MakeDirs(path));

  // The frames still load whole; the result says the rest did not.
  EXPECT_EQ(Open(), kLoadStoresIncomplete);
  EXPECT_EQ(g_frameRoot.image.frameCount, 3u);
  EXPECT_EQ(BoardName(2, 0), "我的检查表");
}

TEST_F(WorkspaceLoadTest, EmptyFramesAndBoardsLoad) {
  MakeStandardWorkspace();
  // AddFrame returns the new frame's index, here 3 after the three standard frames.
  ASSERT_EQ(AddFrame("空"), 3);  // a frame without a single board slot
  Close();
  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_EQ(g_frameTable[3].header.boardCount, 0u);
  // The load still reaches 100%, and its last progress text is the empty frame's name.
  EXPECT_EQ(g_workspaceLoadProgress.Percentage(), 100.0f);
  EXPECT_EQ(g_workspaceLoadProgress.Text(), "空");
}

TEST_F(WorkspaceLoadTest, StandardBoardGoesToTheFrameThatWasAdded) {
  // The only frame already has the name of the first standard frame, so
  // only "检查表" can be added, and it lands in slot 1.
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  ASSERT_EQ(CreateFrameRoot(), kFrameOk);
  ASSERT_EQ(AddFrame("任务"), 0);
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  ASSERT_EQ(CreateBoard("旧板", &key, -1, 0).status, kBoardOk);
  Close();

  // The reopen adds one frame, not two. 任务 already exists by name, so only 检查表 is appended at
  // index 1 with its standard board, and the old board in frame 0 is untouched.
  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(g_frameRoot.image.frameCount, 2u);
  EXPECT_EQ(FrameName(1), "检查表");
  EXPECT_EQ(BoardName(0, 0), "旧板");
  EXPECT_EQ(g_frameTable[0].header.boardCount, 1u);
  EXPECT_EQ(BoardName(1, 0), "我的检查表");
  EXPECT_EQ(g_frameTable[1].header.boardCount, 1u);
}

TEST_F(WorkspaceLoadTest, MissingCaseFileLosesItsKeyAndTheOrderIsRenumbered) {
  MakeStandardWorkspace();
  // 61 single-byte letters plus the three characters make the 67 bytes. It goes into frame 2, so
  // it is the last title the load reads.
  const std::string longTitle = std::string(61, 'a') + "长题目";  // 67 bytes
  AddCase(0, 0, "甲");
  NodeRef gone = AddCase(0, 0, "乙");
  AddCase(0, 0, "丙");
  AddCase(2, 0, longTitle.c_str());  // the last frame: read last
  // CaseFile finishes the queued writes before it returns the path, so the removal hits a file
  // that was already written.
  ASSERT_TRUE(RemoveFile(CaseFile(gone, 0)));
  Close();

  // The load drops the case that has no file and closes the gap. 甲 and 丙 had orders 1 and 3 and
  // now hold 1 and 2 in slots 0 and 1, with slot 2 left empty.
  ASSERT_EQ(Open(), kLoadDone);
  const BoardRecord* board = GetBoardRecord(0, 0);
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->caseCount, 2u);
  EXPECT_EQ(Title(0, 0, 0), "甲");
  EXPECT_EQ(Title(0, 0, 1), "丙");
  EXPECT_EQ(Title(0, 0, 2), "<none>");
  EXPECT_EQ(board->caseKeys[0].order, 1);
  EXPECT_EQ(board->caseKeys[1].order, 2);  // was 3

  // The mended board is written back too: a count of 2, the new order, and the freed key all zero.
  BoardRecord stored{};
  ASSERT_TRUE(ReadRecordFile(BoardFile(0, 0), &stored, sizeof stored));
  EXPECT_EQ(stored.caseCount, 2u);
  EXPECT_EQ(stored.caseKeys[1].order, 2);
  ObjectKey zero{};
  EXPECT_EQ(std::memcmp(&stored.caseKeys[2], &zero, sizeof zero), 0);

  // The last item read was the long title, cut on a character boundary.
  EXPECT_EQ(g_workspaceLoadProgress.Text(), std::string(61, 'a') + "长");
}

TEST_F(WorkspaceLoadTest, OnlyAMissingBoardFileMarksTheBoardDeleted) {
  MakeStandardWorkspace();
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  // Board 1 will lose its file, and board 2's file will be replaced by a directory.
  ASSERT_EQ(CreateBoard("丢失", &key, -1, 0).ref.board, 1);
  MakeObjectKey(kKindBoard, &key);
  ASSERT_EQ(CreateBoard("打不开", &key, -1, 0).ref.board, 2);
  ASSERT_TRUE(RemoveFile(BoardFile(0, 1)));
  // There, but it cannot be opened as a board file.
  std::string unreadable = BoardFile(0, 2);
  ASSERT_TRUE(RemoveFile(unreadable));
  ASSERT_TRUE(MakeDirs(unreadable));
  Close();

  LoadResult repaired = kLoadDone;
  // Repair finds nothing to do, but the load stops at the missing board file and returns
  // kLoadNoBoardFile.
  EXPECT_EQ(Open(&repaired), kLoadNoBoardFile);
  EXPECT_EQ(repaired, kLoadDone);
  // Only the board with no file has its key's kind changed to deleted in the stored frame header;
  // the count stays 3.
  FrameHeader header = StoredFrameHeader(0);
  EXPECT_EQ(header.boardCount, 3u);
  EXPECT_EQ(+header.boardKeys[0].kind, kKindBoard);
  EXPECT_EQ(+header.boardKeys[1].kind, kKindDeletedBoard);
  EXPECT_EQ(+header.boardKeys[2].kind, kKindBoard);  // kept: its data is still there

  // The load stopped there and says so.
  EXPECT_TRUE(g_workspaceLoadProgress.Finished());
  EXPECT_EQ(g_workspaceLoadProgress.Result(), kLoadNoBoardFile);
  EXPECT_LT(g_workspaceLoadProgress.Percentage(), 100.0f);
  EXPECT_EQ(GetBoardRecord(1, 0), nullptr);  // frame 1 was never reached
}

TEST_F(WorkspaceLoadTest, CaseFileMissingAfterTheRepairStopsTheLoadAndSaysSo) {
  MakeStandardWorkspace();
  NodeRef first = AddCase(0, 0, "无记录");
  AddCase(0, 0, "第二");
  std::string firstFile = CaseFile(first, 0);
  Close();
  ASSERT_TRUE(RemoveFile(firstFile));

  // Open and load run without RepairWorkspace, so the load itself is the step that meets the
  // missing case file.
  ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  EXPECT_EQ(LoadWorkspace(), kLoadNoCaseFile);
  EXPECT_EQ(g_workspaceLoadProgress.Result(), kLoadNoCaseFile);
  EXPECT_LT(g_workspaceLoadProgress.Percentage(), 100.0f);
  // The load stops at the missing file, so the second case in slot 1 is never read.
  EXPECT_EQ(Title(0, 0, 1), "<none>");
}

TEST_F(WorkspaceLoadTest, LinksAreCheckedByKeyAndOnlyLinksToNoCaseAreDropped) {
  MakeStandardWorkspace();
  NodeRef a = AddCase(0, 0, "A");
  NodeRef b = AddCase(0, 0, "B");
  NodeRef c = AddCase(0, 0, "C");
  NodeRef d = AddCase(1, 0, "D");  // another frame

  CaseRecord* ra = GetCaseRecord(a);
  // Sets link i to a case by both its key and its NodeRef target. Each link gets a distinct anchor
  // x, so the entries can be told apart after the load.
  auto link = [&](uint32_t i, const NodeRef& to, uint16_t closeness, uint16_t anchorX) {
    ra->links.keys[i] = GetCaseRecord(to)->ownKey;
    ra->links.targets[i] = to;
    ra->links.anchors[i].x = anchorX;
    ra->links.attributes[i].closeness = closeness;
  };
  // Six links: 0 goes to B as made; 1 has a key no case has; 2 has C's key but a wrong slot; 3
  // goes to D in another frame; 4 has B's key but a problem target kind; 5 has a key whose serial
  // matches no case.
  ra->linkCount = 6;
  link(0, b, 0, 10);
  link(1, c, 1, 11);
  ra->links.keys[1].minute = static_cast<uint8_t>((ra->links.keys[1].minute + 1) % 60);  // no such case
  link(2, c, 1, 12);
  ra->links.targets[2].slot = 77;  // C's key, an empty slot: C is found by its key
  link(3, d, 1, 13);
  link(4, b, 0, 14);
  ra->links.targets[4].kind = kNodeProblem;  // not a stored case, but B's key
  link(5, b, 0, 15);
  ra->links.keys[5].serial ^= 1;  // B's second, another serial: a case that is gone
  ASSERT_EQ(SaveCaseRecord(0, a), kCaseOk);
  Close();

  // Links are matched by key. Links 1 and 5 are dropped, 2 and 4 get their targets set from the
  // key, and the four kept links keep their order, so the anchors read 10, 12, 13, 14.
  ASSERT_EQ(Open(), kLoadDone);
  auto stored = std::make_unique<CaseRecord>();
  ASSERT_TRUE(ReadRecordFile(CaseFile(a, 0), stored.get(), sizeof *stored));
  // In memory and, since the case was saved, on disk.
  for (const CaseRecord* r : {static_cast<const CaseRecord*>(GetCaseRecord(a)),
                              static_cast<const CaseRecord*>(stored.get())}) {
    ASSERT_EQ(r->linkCount, 4u);
    const NodeRef expected[] = {b, c, d, b};
    const uint16_t anchors[] = {10, 12, 13, 14};
    const uint16_t closeness[] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(std::memcmp(&r->links.targets[i], &expected[i], sizeof(NodeRef)), 0) << i;
      EXPECT_EQ(r->links.anchors[i].x, anchors[i]) << i;
      EXPECT_EQ(r->links.attributes[i].closeness, closeness[i]) << i;
    }
    // The two entries freed at the end must read zero in slot, closeness and key year.
    for (int i = 4; i < 6; ++i) {
      EXPECT_EQ(r->links.targets[i].slot, 0) << i;
      EXPECT_EQ(r->links.attributes[i].closeness, 0) << i;
      EXPECT_EQ(r->links.keys[i].year, 0) << i;
    }
  }
}

// Everything a workspace holds, as the load left it in memory.
struct Snapshot {
  // Each store is kept as raw bytes, so the comparison is byte for byte. A missing record is kept
  // as a marker string, so a loss still changes the vectors.
  std::string header, frameRoot, problemRoot, sentryRoot;
  std::vector<std::string> frames, boards, cases, problems, sentries;

  static std::string Bytes(const void* p, size_t n) {
    return std::string(static_cast<const char*>(p), n);
  }

  static Snapshot Take() {
    Snapshot s;
    s.header = Bytes(&g_workspaceHeader, sizeof g_workspaceHeader);
    s.frameRoot = Bytes(&g_frameRoot.image, sizeof g_frameRoot.image);
    // Walks frames up to frameCount and every board slot, skipping empty slots. Each case adds two
    // entries, its record and its body.
    for (uint32_t i = 0; i < g_frameRoot.image.frameCount; ++i) {
      s.frames.push_back(Bytes(&g_frameTable[i].header, sizeof(FrameHeader)));
      for (int j = 0; j < kBoardSlots; ++j) {
        const BoardRecord* b = GetBoardRecord(static_cast<int>(i), j);
        if (!b) continue;
        s.boards.push_back(Bytes(b, sizeof *b));
        for (uint32_t k = 0; k < b->caseCount; ++k) {
          NodeRef ref{0, static_cast<int32_t>(i), j, static_cast<int32_t>(k)};
          const CaseRecord* r = GetCaseRecord(ref);
          const CaseBody* body = GetCaseBody(ref);
          s.cases.push_back(r ? Bytes(r, sizeof *r) : "<no record>");
          s.cases.push_back(body ? Bytes(body, sizeof *body) : "<no body>");
        }
      }
    }
    s.problemRoot = Bytes(&g_problemTable.root, sizeof g_problemTable.root);
    // Problems are read by the count in the problem root; a missing record becomes a marker.
    for (uint32_t i = 0; i < g_problemTable.root.count; ++i)
      s.problems.push_back(GetProblemRecord(static_cast<int>(i))
                               ? Bytes(GetProblemRecord(static_cast<int>(i)), kProblemRecordSize)
                               : "<none>");
    s.sentryRoot = Bytes(&g_sentryTable.root, sizeof g_sentryTable.root);
    for (uint32_t i = 0; i < g_sentryTable.root.count; ++i)
      s.sentries.push_back(Bytes(&g_sentryTable.records[i], sizeof(SentryRecord)));
    return s;
  }
};

TEST_F(WorkspaceLoadTest, WorkspaceComesBackWithEveryRecord) {
  MakeStandardWorkspace();
  NodeRef a = AddCase(0, 0, "会议", "第一行\n**htp:00\n");
  NodeRef b = AddCase(1, 0, "任务一");
  AddCase(1, 0, "任务二");
  CaseRecord* ra = GetCaseRecord(a);
  // A gets one link to B and a warning status, and is then saved so these values reach the disk.
  ra->linkCount = 1;
  ra->links.keys[0] = GetCaseRecord(b)->ownKey;
  ra->links.targets[0] = b;
  ra->links.attributes[0].closeness = 1;
  ra->status = STATUS_WARNING;
  ASSERT_EQ(SaveCaseRecord(2, a), kCaseOk);
  ASSERT_GE(CreateProblem("第二个问题"), 0);
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  ASSERT_EQ(CreateBoard("第二块", &key, -1, 2).status, kBoardOk);
  g_workspaceHeader.skin = 2;
  g_workspaceHeader.windowWidth = 1280;
  g_workspaceHeader.searchX = 40;
  std::strcpy(g_workspaceHeader.viewLockPassword, "锁");
  ASSERT_EQ(SaveWorkspaceHeader(), kHeaderOk);
  Snapshot before = Snapshot::Take();
  // Three cases give six entries, a record and a body each. The four boards are the three standard
  // ones plus 第二块 in frame 2.
  ASSERT_EQ(before.cases.size(), 6u);
  ASSERT_EQ(before.boards.size(), 4u);
  Close();

  // The reopen runs step by step and requires repair to find nothing to mend before every store is
  // compared.
  ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  ASSERT_EQ(RepairWorkspace(), kLoadDone);
  ASSERT_EQ(LoadWorkspace(), kLoadDone);
  Snapshot after = Snapshot::Take();

  EXPECT_TRUE(after.header == before.header);
  EXPECT_TRUE(after.frameRoot == before.frameRoot);
  EXPECT_TRUE(after.frames == before.frames);
  EXPECT_TRUE(after.boards == before.boards);
  EXPECT_TRUE(after.cases == before.cases);
  EXPECT_TRUE(after.problemRoot == before.problemRoot);
  EXPECT_TRUE(after.problems == before.problems);
  EXPECT_TRUE(after.sentryRoot == before.sentryRoot);
  EXPECT_TRUE(after.sentries == before.sentries);
  // After the reload the case can be bound to its timeline entry again, which returns kTimelineOk.
  EXPECT_EQ(BindCaseToTimeline(a), kTimelineOk);  // bound to its timeline entry again
}

}  // namespace
