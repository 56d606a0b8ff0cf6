/*
 * Tests the frame and board layer of the workspace store: adding frames up to the list's limits,
 * creating, deleting and reusing board slots, renaming and saving board records, renumbering case
 * order, reloading cases, and reading counts from damaged files. Each test starts from the store
 * fixture with a frame root already created, calls the store, then checks both the in-memory
 * tables and the bytes of the files written, read back whole and looked at by fixed offsets. The
 * helpers make boards with fresh keys and read a frame header or board file by index.
 */
#include "storage/frame_board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/coding.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "store_fixture.h"

namespace {

class FrameBoardTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // ASSERT in SetUp stops the test before its body, so no test runs against a workspace without
    // a frame root.
    ASSERT_EQ(CreateFrameRoot(), kFrameOk);
  }

  // Each call makes a fresh board key; slot -1 lets the store pick the slot, which
  // DeletedSlotIsReused shows to be the first freed one.
  static RefResult<BoardResult> NewBoard(int frame, const char* name = "白板") {
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    return CreateBoard(name, &key, -1, frame);
  }

  static std::string HeaderFile(int frame) {
    std::string path;
    // The header is found through the key the root image holds for the frame, so the frame must
    // have been added first.
    ObjectKeyToPath(kKindFrameHeader, &path, &g_frameRoot.image.headerKeys[frame], 0);
    return Contents(path);
  }

  static std::string BoardFile(int frame, int board) {
    std::string path;
    // A board whose path cannot be found fails the test here but does not stop it.
    EXPECT_TRUE(BoardFilePath(frame, board, &path));
    return Contents(path);
  }
};

TEST_F(FrameBoardTest, AddFrameLimits) {
  EXPECT_EQ(AddFrame("12345678901234567890"), 0);   // 20 bytes
  EXPECT_EQ(AddFrame("123456789012345678901"), kFrameBadName);  // 21 bytes
  EXPECT_EQ(AddFrame(nullptr), kFrameBadName);
  EXPECT_EQ(AddFrame(""), kFrameBadName);  // the loader would skip it and its boards
  EXPECT_EQ(AddFrame("12345678901234567890"), kFrameNameTaken);
  EXPECT_EQ(FindFrameByName("12345678901234567890"), 0);
  EXPECT_EQ(FindFrameByName("帧1"), kNotFound);
  // Frames 1 to 19 join frame 0, filling the list at 20 entries; the next name, though free, gets
  // kFrameListFull.
  for (int i = 1; i < 20; ++i) ASSERT_EQ(AddFrame(("帧" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(AddFrame("one more"), kFrameListFull);

  std::string root = Contents(At("0\\frame\\root.frame"));
  ASSERT_EQ(root.size(), kFrameRootSize);
  // The root file begins with the frame count as a u32, here 20.
  EXPECT_EQ(coding::GetU32(reinterpret_cast<const uint8_t*>(root.data())), 20u);
  EXPECT_EQ(HeaderFile(19).size(), kFrameHeaderSize);
  EXPECT_EQ(+g_frameRoot.image.headerKeys[19].kind, kKindFrameHeader);
}

TEST_F(FrameBoardTest, FullFrameDoesNotReuseDeletedSlots) {
  ASSERT_EQ(AddFrame("满"), 0);
  for (int i = 0; i < 80; ++i) ASSERT_EQ(NewBoard(0).status, kBoardOk) << i;
  // With 80 boards the frame is full; freeing slot 5 does not make room, unlike a frame of five
  // boards where the freed slot is taken again.
  ASSERT_EQ(DeleteBoard(NodeRef{kNodeCase, 0, 5, 0}), kBoardOk);
  EXPECT_EQ(NewBoard(0).status, kBoardFrameFull);
}

TEST_F(FrameBoardTest, DeletedSlotIsReused) {
  ASSERT_EQ(AddFrame("f"), 0);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(NewBoard(0).ref.board, i);
  ASSERT_EQ(DeleteBoard(NodeRef{kNodeCase, 0, 2, 0}), kBoardOk);
  // The header file holds a 4-byte count, then 16-byte keys, so slot 2's key starts at 4 + 2 × 16
  // = 36; its first two bytes are checked after the deletion.
  EXPECT_EQ(coding::GetU16(reinterpret_cast<const uint8_t*>(HeaderFile(0).data()) + 4 + 32), 0x8000);

  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  RefResult<BoardResult> made = CreateBoard("新建白板", &key, -1, 0);
  EXPECT_EQ(made.status, kBoardOk);
  EXPECT_EQ(made.ref.board, 2);
  // Reusing slot 2 leaves the board count at 5, since no slot was added.
  EXPECT_EQ(+g_frameTable[0].header.boardCount, 5u);
  std::string header = HeaderFile(0);
  EXPECT_EQ(coding::GetU32(reinterpret_cast<const uint8_t*>(header.data())), 5u);
  EXPECT_EQ(std::memcmp(header.data() + 4 + 32, &key, 16), 0);  // the key with its new serial
  EXPECT_STREQ(GetBoardRecord(0, 2)->name, "新建白板");
  EXPECT_EQ(BoardFile(0, 2).size(), kBoardRecordSize);
}

TEST_F(FrameBoardTest, GivenSlotMustBeOneAFrameCanHold) {
  ASSERT_EQ(AddFrame("f"), 0);
  ASSERT_EQ(NewBoard(0).status, kBoardOk);
  std::string before = HeaderFile(0);
  // Slot 80 is the first past the 80 a frame holds, and -2 lies below the -1 that asks for any
  // slot; none of these may change the header.
  for (int slot : {-2, 80, 99, 100, 150, 100000}) {
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    EXPECT_EQ(CreateBoard("x", &key, slot, 0).status, kBoardSlotOutOfRange) << slot;
  }
  EXPECT_EQ(HeaderFile(0), before);
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  // Only frame 0 exists here, so frames 5 and 100 are refused before any slot is looked at.
  EXPECT_EQ(CreateBoard("x", &key, 0, 5).status, kBoardBadRef);  // frame 5 does not exist
  EXPECT_EQ(CreateBoard("x", &key, 0, 100).status, kBoardBadRef);
}

TEST_F(FrameBoardTest, DeleteBoardRules) {
  ASSERT_EQ(AddFrame("白板"), 0);
  ASSERT_EQ(AddFrame("任务"), 1);
  ASSERT_EQ(AddFrame("空"), 2);
  ASSERT_EQ(NewBoard(0).status, kBoardOk);
  ASSERT_EQ(NewBoard(1).status, kBoardOk);
  std::string before = HeaderFile(0);
  EXPECT_EQ(DeleteBoard(NodeRef{kNodeCase, 0, 0, 0}), kBoardLastBoard);
  // A refused deletion leaves the header file byte for byte as it was.
  EXPECT_EQ(HeaderFile(0), before);
  EXPECT_EQ(DeleteBoard(NodeRef{kNodeCase, 1, 0, 0}), kBoardOk);
  EXPECT_EQ(+g_frameTable[1].header.boardKeys[0].kind, kKindDeletedBoard);
  EXPECT_EQ(DeleteBoard(NodeRef{kNodeCase, 2, 0, 0}), kBoardFrameEmpty);
  EXPECT_EQ(DeleteBoard(NodeRef{kNodeCase, 1, 100, 0}), kBoardBadRef);
  EXPECT_EQ(DeleteBoard(NodeRef{kNodeCase, -1, 0, 0}), kBoardBadRef);
  EXPECT_EQ(SaveBoardRecord(NodeRef{kNodeCase, 2, 0, 0}), kBoardFrameEmpty);
}

TEST_F(FrameBoardTest, NormaliseCaseOrder) {
  ASSERT_EQ(AddFrame("f"), 0);
  NodeRef board = NewBoard(0).ref;
  BoardRecord* record = GetBoardRecord(0, board.board);
  struct Row {
    uint16_t in[3];
    uint16_t out[3];
    BoardResult result;
  } rows[] = {
      {{1, 1, 3}, {1, 2, 3}, kBoardOrderRenumbered},
      {{3, 1, 2}, {3, 1, 2}, kBoardOk},
      {{0, 2, 3}, {1, 2, 3}, kBoardOrderRenumbered},
      {{1, 2, 4}, {1, 2, 3}, kBoardOrderRenumbered},
  };
  // Each row sets three cases and their orders; 3, 1, 2 already uses each of 1 to 3 once and stays
  // with kBoardOk, while a duplicate, a zero or a gap gives 1, 2, 3 in key order here and
  // kBoardOrderRenumbered.
  for (const Row& row : rows) {
    record->caseCount = 3;
    for (int i = 0; i < 3; ++i) record->caseKeys[i].order = row.in[i];
    EXPECT_EQ(NormaliseCaseOrder(board), row.result);
    std::string file = BoardFile(0, board.board);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(+record->caseKeys[i].order, row.out[i]);
      // The file is checked only after a renumbering: case keys start at 23104, 16 bytes each,
      // with the order at byte 6, so case 2's order sits at 23104 + 32 + 6 = 23142.
      if (row.result == kBoardOrderRenumbered) {
        EXPECT_EQ(coding::GetU16(reinterpret_cast<const uint8_t*>(file.data()) + 23104 + 16 * i + 6),
                  row.out[i]);
      }
    }
  }
  EXPECT_EQ(NormaliseCaseOrder(NodeRef{kNodeCase, 0, 50, 0}), kBoardBadRef);
}

TEST_F(FrameBoardTest, RenameBoardWritesNameAndStamp) {
  ASSERT_EQ(AddFrame("f"), 0);
  NodeRef board = NewBoard(0, "旧").ref;
  BoardRecord* record = GetBoardRecord(0, board.board);
  // The stamp is zeroed in memory before each step, so the stamp found in the file must have been
  // written by the rename.
  std::memset(&record->modifiedStamp, 0, 16);
  ASSERT_EQ(SaveBoardRecord(board), kBoardOk);
  std::memset(&record->modifiedStamp, 0, 16);
  EXPECT_EQ(RenameBoard("新名字", board), kBoardOk);
  std::string file = BoardFile(0, board.board);
  // The name is stored at offset 328 and the modified stamp, an ObjectKey carrying the board's
  // kind and serial, at 312.
  EXPECT_STREQ(file.data() + 328, "新名字");
  const auto* stamp = reinterpret_cast<const ObjectKey*>(file.data() + 312);
  EXPECT_EQ(+stamp->kind, kKindBoard);
  EXPECT_EQ(+stamp->serial, record->ownKey.serial);
  EXPECT_GE(+stamp->year, 2024);
  EXPECT_EQ(RenameBoard("x", NodeRef{kNodeProblem, 0, board.board, 0}), kBoardBadRef);
}

TEST_F(FrameBoardTest, RenameBoardCutsLongNamesToTheField) {
  ASSERT_EQ(AddFrame("f"), 0);
  NodeRef board = NewBoard(0).ref;
  // 127 bytes go into a name field with room for 31 and a terminator; byte 360, just past the
  // field, must stay zero in memory and in the file.
  std::string fromPeer(127, 'N');  // peers send up to 128 bytes
  EXPECT_EQ(RenameBoard(fromPeer.c_str(), board), kBoardOk);
  BoardRecord* record = GetBoardRecord(0, board.board);
  EXPECT_EQ(std::strlen(record->name), 31u);
  EXPECT_EQ(+record->unused360[0], 0);
  std::string file = BoardFile(0, board.board);
  EXPECT_EQ(std::strlen(file.data() + 328), 31u);
  EXPECT_EQ(file[360], 0);

  // The character's bytes would run past the 31 that fit, so all of them are dropped, leaving the
  // 30 'a's.
  std::string gbk = std::string(30, 'a') + "中";  // the character would straddle the end
  EXPECT_EQ(RenameBoard(gbk.c_str(), board), kBoardOk);
  EXPECT_EQ(std::string(record->name), std::string(30, 'a'));
}

TEST_F(FrameBoardTest, SaveBoardRecordReportsAFailedWrite) {
  ASSERT_EQ(AddFrame("f"), 0);
  NodeRef board = NewBoard(0).ref;
  std::string path;
  ASSERT_TRUE(BoardFilePath(0, board.board, &path));
  // Writes queued earlier are finished first, so none of them writes the file again after it is
  // removed.
  FinishStoreWrites();
  ASSERT_TRUE(RemoveFile(path));
  EXPECT_EQ(SaveBoardRecord(board), kBoardNotWritten);
  // A failed save reports kBoardNotWritten and does not make the file afresh.
  EXPECT_FALSE(PathExists(path));
  EXPECT_EQ(SaveBoardRecord(NodeRef{kNodeProblem, 0, board.board, 0}), kBoardBadRef);
}

TEST_F(FrameBoardTest, ReloadKeepsRecordsWhereReadersHoldThem) {
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  ASSERT_EQ(AddFrame("f"), 0);
  NodeRef board = NewBoard(0).ref;
  ObjectKey k0{}, k1{};
  MakeObjectKey(kKindCaseNote, &k0);
  MakeObjectKey(kKindCaseNote, &k1);
  auto newBody = [] {
    auto b = std::make_unique<CaseBody>();
    std::memcpy(b->text, "body", 5);
    return b;
  };
  RefResult<CaseResult> made0 = StoreNewCase("zero", &k0, 1, 0, board.board, newBody());
  RefResult<CaseResult> made1 = StoreNewCase("one", &k1, 1, 0, board.board, newBody());
  ASSERT_EQ(made0.status, kCaseOk);
  ASSERT_EQ(made1.status, kCaseOk);
  NodeRef c0 = made0.ref, c1 = made1.ref;
  CaseRecord* held = GetCaseRecord(c0);
  CaseBody* heldBody = GetCaseBody(c0);

  // Someone else's copy reached the files.
  std::string head, body;
  ObjectKeyToPath(k0.kind, &head, &k0, 0);
  ObjectKeyToPath(k0.kind, &body, &k0, 1);
  // Offset 2676 of the case file is where the title read back below lies; the body file is changed
  // from its start.
  ASSERT_TRUE(UpdateFileAt(head, 2676, "reloaded", 9));
  ASSERT_TRUE(UpdateFileAt(body, 0, "new body", 9));
  // Case 1 lost its files: it keeps what it had.
  std::string head1;
  ObjectKeyToPath(k1.kind, &head1, &k1, 0);
  FinishStoreWrites();
  ASSERT_TRUE(RemoveFile(head1));
  std::strcpy(GetCaseRecord(c1)->title, "kept");

  // The reload fills the records already held, so pointers taken before it stay valid and show the
  // new contents, while case 1, whose file is gone, keeps its in-memory title.
  EXPECT_EQ(ReloadBoardCases(board), kBoardOk);
  EXPECT_EQ(GetCaseRecord(c0), held);
  EXPECT_EQ(GetCaseBody(c0), heldBody);
  EXPECT_STREQ(held->title, "reloaded");
  EXPECT_STREQ(heldBody->text, "new body");
  EXPECT_STREQ(GetCaseRecord(c1)->title, "kept");
  EXPECT_EQ(ReloadBoardCases(NodeRef{kNodeProblem, 0, board.board, 0}), kBoardBadRef);
}

TEST_F(FrameBoardTest, CountsInFrameFilesAreCutToTheEntriesThere) {
  ASSERT_EQ(AddFrame("f"), 0);
  NodeRef board = NewBoard(0).ref;
  std::string boardPath;
  ASSERT_TRUE(BoardFilePath(0, board.board, &boardPath));
  uint8_t huge[4];
  coding::PutU32(huge, 999999);
  // 999999 is written over the board's case count at 23100, the header's board count and the
  // root's frame count, each at its file's start.
  ASSERT_TRUE(UpdateFileAt(boardPath, 23100, huge, 4));
  std::string headerPath;
  ObjectKeyToPath(kKindFrameHeader, &headerPath, &g_frameRoot.image.headerKeys[0], 0);
  ASSERT_TRUE(UpdateFileAt(headerPath, 0, huge, 4));
  ASSERT_TRUE(UpdateFileAt(At("0\\frame\\root.frame"), 0, huge, 4));

  ClearFrameTables();
  ASSERT_EQ(OpenFrameRoot(), kFrameOk);
  // Each count read back is cut to the entries really there: one frame, one board, no cases.
  EXPECT_EQ(+g_frameRoot.image.frameCount, 1u);
  ASSERT_EQ(OpenFrameHeader(0), kFrameOk);
  EXPECT_EQ(+g_frameTable[0].header.boardCount, 1u);
  ASSERT_EQ(LoadBoardRecordFile(0, board.board), kBoardOk);
  EXPECT_EQ(+GetBoardRecord(0, board.board)->caseCount, 0u);
  EXPECT_STREQ(GetBoardRecord(0, board.board)->name, "白板");
  EXPECT_EQ(OpenFrameHeader(20), kFrameBadIndex);
  EXPECT_EQ(LoadBoardRecordFile(0, 100), kBoardBadRef);
  // The damaged frame still takes boards.
  EXPECT_EQ(NewBoard(0).ref.board, 1);
  EXPECT_EQ(AddFrame("g"), 1);

  // A header with a key in every one of its 100 slots is cut at what a
  // frame holds, not at the room of the record.
  FrameHeader full{};
  coding::PutU32(reinterpret_cast<uint8_t*>(&full.boardCount), 999999);
  // The same key fills all 100 key slots of the record, so the count is cut at the 80 boards a
  // frame holds, not at the 100 keys.
  for (ObjectKey& key : full.boardKeys) key = g_frameTable[0].header.boardKeys[0];
  ASSERT_TRUE(UpdateFileAt(headerPath, 0, &full, sizeof full));
  ASSERT_EQ(OpenFrameHeader(0), kFrameOk);
  EXPECT_EQ(+g_frameTable[0].header.boardCount, 80u);
}

}  // namespace
