// A new case taken while the disk was full: whatever write of its creation
// the disk refused, it is made whole from memory once writes land, and the
// next open finds it as the user left it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/files.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "storage/repair_backup.h"
#include "storage/store_file.h"
#include "storage/unmade_objects.h"
#include "workspace_fixture.h"

namespace {

std::string g_failing;  // part of the paths the disk refuses; empty: every one
bool RefusesTheChosenWrites(const std::string& osTarget) {
  return osTarget.find(g_failing) != std::string::npos;
}

class UnmadeObjectTest : public WorkspaceLoadTest {
 protected:
  void TearDown() override {
    SetStoreWriterFault(nullptr);
    WorkspaceLoadTest::TearDown();
  }
  void MakeWorkspaceForRow() {
    ASSERT_EQ(SetWorkspacePath((dir_ + "/ws" + std::to_string(rows_++) + ".tqs").c_str()),
              kHeaderOk);
    MakeStandardWorkspace();
  }
  int rows_ = 0;

  static std::string PathOf(const ObjectKey& key, int body) {
    std::string path;
    ObjectKeyToPath(key.kind, &path, &key, body);
    return OsPath(path);
  }
  // Where the case with this key is on the loaded boards of frame 0.
  static NodeRef Find(const ObjectKey& key) {
    for (int board = 0; const BoardRecord* record = GetBoardRecord(0, board); ++board)
      for (uint32_t slot = 0; slot < record->caseCount; ++slot)
        if (SameObjectKey(record->caseKeys[slot], key))
          return NodeRef{kNodeCase, 0, board, static_cast<int>(slot)};
    return NodeRef{kNodeCase, 0, -1, -1};
  }
};

TEST_F(UnmadeObjectTest, ACaseWhoseCreationTheDiskRefusedIsMadeWholeOnceWritesLand) {
  struct Row {
    const char* what;
    int year;  // of the new case
    std::string (*failing)(const ObjectKey& key);
  };
  const Row rows[] = {
      {"every write (a full disk)", 2030, [](const ObjectKey&) { return std::string(); }},
      {"its record", 2030, [](const ObjectKey& key) { return PathOf(key, 0); }},
      {"its body", 2030, [](const ObjectKey& key) { return PathOf(key, 1); }},
      {"its month, which lists other cases", 2030,
       [](const ObjectKey& key) { return OsPath(TimelineMonthPath(key.year, key.month)); }},
      {"the month of a new year", 2041,
       [](const ObjectKey& key) { return OsPath(TimelineMonthPath(key.year, key.month)); }},
      {"the flag of a new year", 2042, [](const ObjectKey&) { return std::string("root.timeline"); }},
      {"its board's list", 2030, [](const ObjectKey&) { return OsPath(BoardFile(0, 0)); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakeWorkspaceForRow();
    ObjectKey earlier = KeyAt(kKindCaseNote, 2030, 3, 1, 2, 3, 4, 0x11);
    ASSERT_EQ(StoreNewCase("甲", &earlier, 0, 0, 0).status, kCaseOk);
    ObjectKey key = KeyAt(kKindCaseNote, row.year, 3, 4, 5, 6, 7, 0x22);
    FinishStoreWrites();
    g_failing = row.failing(key);
    SetStoreWriterFault(RefusesTheChosenWrites);
    auto body = std::make_unique<CaseBody>();
    std::strcpy(body->text, "建卡时的字");
    const RefResult<CaseResult> made = StoreNewCase("乙", &key, 0, 0, 0, std::move(body));
    ASSERT_EQ(made.status, kCaseOk);  // taken: the disk refuses it later

    // Text put in while the disk still refuses: the save makes the case
    // again, refused again, and it stays to be made.
    FinishStoreWrites();
    std::strcpy(GetCaseBody(made.ref)->text, "磁盘满时输入的字");
    ASSERT_EQ(SaveCaseRecord(0, made.ref), kCaseOk);
    FinishStoreWrites();
    EXPECT_EQ(UnmadeCaseCountLocked(), 1);

    SetStoreWriterFault(nullptr);
    EXPECT_EQ(RemakeUnmadeCasesLocked(), 1);
    FinishStoreWrites();
    EXPECT_EQ(UnmadeCaseCountLocked(), 0);
    EXPECT_EQ(RemakeUnmadeCasesLocked(), 0);
    Close();

    // Listed and whole on the disk: the open finds nothing to mend.
    ASSERT_EQ(Open(), kLoadDone);
    EXPECT_EQ(RepairSetFolder(), "");
    const NodeRef found = Find(key);
    ASSERT_EQ(found.board, 0);
    EXPECT_EQ(Title(0, 0, found.slot), "乙");
    EXPECT_STREQ(GetCaseBody(found)->text, "磁盘满时输入的字");
    EXPECT_GE(FindTimelineEntry(&key), 0);
    EXPECT_EQ(GetBoardRecord(0, 0)->caseCount, 2u);
    Close();
  }
}

// The same for a problem and a sentry, whose list names it at once: made
// again once writes land, with the name it was given meanwhile, and kept by
// the next open.
TEST_F(UnmadeObjectTest, AProblemOrSentryWhoseFileTheDiskRefusedIsMadeOnceWritesLand) {
  struct Row {
    const char* what;
    const char* folder;  // the list's; its root is not refused when set
    bool rootToo;
    int (*create)();
    bool (*renameAndSave)(int index);
    int (*find)();
  };
  auto problem = [] { return CreateProblem("满盘时的问题"); };
  auto renameProblem = [](int i) {
    return SetProblemName(i, "改名的问题") == kProblemOk && SaveProblemHead(i) == kProblemOk;
  };
  auto findProblem = [] { return FindProblemByName("改名的问题"); };
  auto sentry = [] { return CreateSentry("满盘时的岗哨", ObjectKey{}); };
  auto renameSentry = [](int i) {
    return SetSentryName(i, "改名的岗哨") == kSentryOk && SaveSentry(i) == kSentryOk;
  };
  auto findSentry = [] { return FindSentryByName("改名的岗哨"); };
  const Row rows[] = {
      {"a problem on a full disk", "/problem/", true, problem, renameProblem, findProblem},
      {"a problem whose file alone is refused", "/problem/", false, problem, renameProblem, findProblem},
      {"a sentry on a full disk", "/sentry/", true, sentry, renameSentry, findSentry},
      {"a sentry whose file alone is refused", "/sentry/", false, sentry, renameSentry, findSentry},
  };
  static const Row* current = nullptr;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakeWorkspaceForRow();
    FinishStoreWrites();
    current = &row;
    SetStoreWriterFault([](const std::string& os) {
      return os.find(current->folder) != std::string::npos &&
             (current->rootToo || os.find("/root.") == std::string::npos);
    });
    const int index = row.create();
    ASSERT_GE(index, 0);  // taken: the disk refuses it later
    FinishStoreWrites();
    EXPECT_TRUE(row.renameAndSave(index));  // made again, refused again
    FinishStoreWrites();

    SetStoreWriterFault(nullptr);
    RemakeUnmadeProblems();
    RemakeUnmadeSentries();
    FinishStoreWrites();
    EXPECT_TRUE(UnmadeObjects().empty());
    Close();

    ASSERT_EQ(Open(), kLoadDone);
    EXPECT_EQ(RepairSetFolder(), "");
    EXPECT_EQ(row.find(), index);
    Close();
  }
}

// A board made while the disk refuses its file or the header that lists it,
// or one in a frame whose list the disk refused: cards put on it before and
// after space returns, its save once space is back, and the next open finds
// the frame, the board in its slot and every card with its text.
TEST_F(UnmadeObjectTest, ABoardOrFrameWhoseCreationTheDiskRefusedIsMadeWithItsCardsOnceWritesLand) {
  struct Row {
    const char* what;
    bool inNewFrame;
    bool (*refuses)(const std::string& os);
  };
  // Board files end in ".frame"; frame headers have no extension.
  auto name = [](const std::string& os) { return os.substr(os.rfind('/') + 1); };
  static auto boardFile = [name](const std::string& os) {
    return os.find("/0/frame/") != std::string::npos && os.ends_with(".frame") &&
           name(os) != "root.frame";
  };
  static auto frameHeader = [name](const std::string& os) {
    return os.find("/0/frame/") != std::string::npos && name(os).find('.') == std::string::npos;
  };
  const Row rows[] = {
      {"a board on a full disk", false, [](const std::string&) { return true; }},
      {"a board whose file alone is refused", false, [](const std::string& os) { return boardFile(os); }},
      {"a board whose header alone is refused", false,
       [](const std::string& os) { return frameHeader(os); }},
      {"a frame whose list is refused, with a board", true,
       [](const std::string& os) { return os.ends_with("/root.frame"); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakeWorkspaceForRow();
    FinishStoreWrites();
    SetStoreWriterFault(row.refuses);
    int frame = 0;
    if (row.inNewFrame) {
      frame = AddFrame("满盘时的框");
      ASSERT_GE(frame, 0);
    }
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    const RefResult<BoardResult> made = CreateBoard("满盘时的白板", &key, -1, frame);
    ASSERT_EQ(made.status, kBoardOk);  // taken: the disk refuses it later
    const int board = made.ref.board;
    FinishStoreWrites();
    EXPECT_FALSE(UnmadeObjects().empty());
    const NodeRef first = AddCase(frame, board, "满盘时的卡", "满盘时写的");
    FinishStoreWrites();  // its month too is refused: it may be a new one

    // Space returns: a card put on it and its save are taken, and what is
    // left is made by the next pass.
    SetStoreWriterFault(nullptr);
    const NodeRef second = AddCase(frame, board, "之后的卡", "之后写的");
    EXPECT_EQ(SaveBoardRecord(made.ref), kBoardOk);
    RemakeUnmadeCasesLocked();
    RemakeUnmadeFramesAndBoardsLocked();
    FinishStoreWrites();
    EXPECT_TRUE(UnmadeObjects().empty());
    EXPECT_EQ(first.slot, 0);
    EXPECT_EQ(second.slot, 1);
    Close();

    ASSERT_EQ(Open(), kLoadDone);
    EXPECT_EQ(RepairSetFolder(), "");
    if (row.inNewFrame) {
      EXPECT_EQ(FrameName(frame), "满盘时的框");
    }
    EXPECT_EQ(BoardName(frame, board), "满盘时的白板");
    ASSERT_NE(GetBoardRecord(frame, board), nullptr);
    ASSERT_EQ(GetBoardRecord(frame, board)->caseCount, 2u);
    EXPECT_EQ(Title(frame, board, 0), "满盘时的卡");
    EXPECT_EQ(Title(frame, board, 1), "之后的卡");
    EXPECT_STREQ(GetCaseBody(NodeRef{kNodeCase, frame, board, 0})->text, "满盘时写的");
    EXPECT_STREQ(GetCaseBody(NodeRef{kNodeCase, frame, board, 1})->text, "之后写的");
    Close();
  }
}

// A board deleted while the disk refuses its frame's header: the frame is
// noted until its header, written again from memory, lands, and the board
// stays deleted at the next open with the cases it was deleted with.
TEST_F(UnmadeObjectTest, ABoardDeletionTheDiskRefusedIsWrittenAgainOnceWritesLand) {
  MakeWorkspaceForRow();
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  const RefResult<BoardResult> made = CreateBoard("要删的白板", &key, -1, 0);
  ASSERT_EQ(made.status, kBoardOk);
  const int board = made.ref.board;
  AddCase(0, board, "板上的卡");
  FinishStoreWrites();
  ASSERT_TRUE(UnmadeObjects().empty());

  g_failing = "/0/frame/";
  SetStoreWriterFault(RefusesTheChosenWrites);
  ASSERT_EQ(DeleteBoard(made.ref), kBoardOk);  // taken: the disk refuses it later
  FinishStoreWrites();
  ASSERT_EQ(UnmadeObjects().size(), 1u);
  EXPECT_EQ(UnmadeObjects()[0].key.kind, kKindFrameHeader);
  EXPECT_TRUE(SameObjectKey(UnmadeObjects()[0].key, g_frameRoot.image.headerKeys[0]));
  // Still refused: tried again, it stays noted.
  RemakeUnmadeFramesAndBoardsLocked();
  FinishStoreWrites();
  EXPECT_EQ(UnmadeObjects().size(), 1u);
  EXPECT_NE(StoredFrameHeader(0).boardKeys[board].kind, kKindDeletedBoard);

  SetStoreWriterFault(nullptr);
  EXPECT_EQ(RemakeUnmadeFramesAndBoardsLocked(), 1);
  FinishStoreWrites();
  EXPECT_TRUE(UnmadeObjects().empty());
  Close();

  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_EQ(RepairSetFolder(), "");
  EXPECT_EQ(g_frameTable[0].header.boardKeys[board].kind, kKindDeletedBoard);
  EXPECT_EQ(GetBoardRecord(0, board), nullptr);
  BoardRecord stored{};
  ASSERT_TRUE(ReadRecordFile(BoardFile(0, board), &stored, sizeof stored));
  EXPECT_EQ(stored.caseCount, 1u);
  Close();
}

}  // namespace
