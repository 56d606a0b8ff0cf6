/*
 * Exercises the case store through a fixture that builds a workspace with one board, then checks
 * each result both in the in-memory grid, reached through a NodeRef, and in the bytes on disk.
 * Tests cover creating a case locally and taking one from a peer, the three save modes, the
 * automatic status rule and the clamping of damaged case files on read. Failure paths check that a
 * case the timeline or board cannot list leaves no files and no board entry behind. Helpers flush
 * queued writes before they resolve a path, so every file read sees all earlier changes.
 */
#include "storage/case_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/coding.h"
#include "storage/case_grid.h"
#include "storage/random.h"
#include "store_fixture.h"

namespace {

// Every test starts from StoreTest's setup plus a fresh workspace holding one board; the board's
// reference is kept in board_ for the helpers.
class CaseStoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // board_ must be set before any test body runs, because NewCase passes board_.board and
    // several tests read that board's record.
    board_ = MakeWorkspaceWithBoard();
  }

  // Makes a fresh case-note key and stores a case with the arguments 1 and 0 on the fixture's
  // board. StoreNewCase updates key in place, so callers can find the case's files and timeline
  // entry afterwards.
  RefResult<CaseResult> NewCase(const char* title, ObjectKey* key) {
    MakeObjectKey(kKindCaseNote, key);
    return StoreNewCase(title, key, 1, 0, board_.board);
  }

  // Paths of files the test reads or changes on the disk: the queued writes
  // land first.
  static std::string HeadPath(const ObjectKey& key) {
    // Flushing here means a test that then reads, deletes or checks the file sees every write made
    // so far.
    FinishStoreWrites();
    std::string p;
    // The last argument selects the file: 0 gives the record (head) file, and BodyPath passes 1
    // for the body file.
    ObjectKeyToPath(key.kind, &p, &key, 0);
    return p;
  }
  static std::string BodyPath(const ObjectKey& key) {
    FinishStoreWrites();
    std::string p;
    ObjectKeyToPath(key.kind, &p, &key, 1);
    return p;
  }

  NodeRef board_{};
};

TEST_F(CaseStoreTest, NewCaseWritesItsRecordAndJoinsBoardTimelineAndGrid) {
  ObjectKey key;
  // The first case on a fresh board lands in grid slot 0.
  RefResult<CaseResult> made = NewCase("第一个便签", &key);
  ASSERT_EQ(made.status, kCaseOk);
  NodeRef r = made.ref;
  EXPECT_EQ(r.kind, kNodeCase);
  EXPECT_EQ(r.slot, 0);

  std::string file = Contents(HeadPath(key));
  // The head file holds exactly one record, written whole.
  ASSERT_EQ(file.size(), kCaseRecordSize);
  const auto* onDisk = reinterpret_cast<const CaseRecord*>(file.data());
  // Unary plus turns each field into a plain number, so EXPECT_EQ compares and prints a value
  // instead of binding to the field or printing a character.
  EXPECT_EQ(+onDisk->recordSize, 65536u);
  EXPECT_EQ(+onDisk->formatByte, 1);
  EXPECT_EQ(+onDisk->nodeHeaderA, -1);
  EXPECT_EQ(+onDisk->nodeHeaderB, -1);
  EXPECT_EQ(+onDisk->ownKey.serial, key.serial);
  // A new case's modified stamp starts as a 16-byte copy of its own key.
  EXPECT_EQ(std::memcmp(&onDisk->modifiedStamp, &onDisk->ownKey, 16), 0);
  EXPECT_STREQ(onDisk->title, "第一个便签");

  BoardRecord* board = GetBoardRecord(0, board_.board);
  ASSERT_EQ(+board->caseCount, 1u);
  EXPECT_EQ(+board->caseKeys[0].order, 1);
  std::string boardPath;
  ASSERT_TRUE(BoardFilePath(0, board_.board, &boardPath));
  std::string boardFile = Contents(boardPath);
  // The board file is checked at raw offsets: the 32-bit word at 23100 reads 1, and the 16 bytes
  // from 23104 match the first key in memory, so the board change was also written out.
  EXPECT_EQ(coding::GetU32(reinterpret_cast<const uint8_t*>(boardFile.data()) + 23100), 1u);
  EXPECT_EQ(std::memcmp(boardFile.data() + 23104, &board->caseKeys[0], 16), 0);

  EXPECT_NE(FindTimelineEntry(&key), kNotFound);
  // GetCaseRecord returns the same grid pointer as a direct lookup of (0, board, 0).
  EXPECT_EQ(GetCaseRecord(r), g_caseGrid.Record(0, board_.board, 0));
}

TEST_F(CaseStoreTest, GridAccessorsRefuseOtherKindsAndOutOfRangeLocations) {
  ObjectKey key;
  RefResult<CaseResult> made = NewCase("a", &key);
  ASSERT_EQ(made.status, kCaseOk);
  NodeRef r = made.ref;
  EXPECT_NE(GetCaseRecord(r), nullptr);
  // The location is valid but the kind is wrong, so the lookup is refused.
  EXPECT_EQ(GetCaseRecord(NodeRef{kNodeProblem, 0, r.board, 0}), nullptr);  // not a case

  // Locations from files and peers can hold anything.
  const NodeRef bad[] = {{0, -1, 0, 0},  {0, 100, 0, 0}, {0, 0, -1, 0},      {0, 0, 100, 0},
                         {0, 0, 0, -1},  {0, 0, 0, 110}, {0, 99999999, 0, 0}, {0, 0, 0, 2000000}};
  // Each entry puts one field below zero or past its range and leaves the rest at 0. Because
  // FindFreeContentSlot ignores the kind (see FreeContentSlot), its refusal here must come from
  // the location check.
  for (const NodeRef& ref : bad) {
    EXPECT_EQ(GetCaseRecord(ref), nullptr);
    EXPECT_EQ(GetCaseBody(ref), nullptr);
    EXPECT_EQ(FindFreeContentSlot(ref), kNotFound);
    EXPECT_EQ(SaveCaseRecord(0, ref), kCaseBadRef);
  }
  // Board 100 and frame -3 are refused with kCaseBadRef before anything is created.
  EXPECT_EQ(StoreNewCase("x", &key, 1, 0, 100).status, kCaseBadRef);
  EXPECT_EQ(StoreNewCase("x", &key, 1, -3, 0).status, kCaseBadRef);
}

TEST_F(CaseStoreTest, CasesMadeInOneSecondNeverShareFiles) {
  // The month of the keys has a file that cannot be loaded (a folder in its
  // place): the timeline does not append to it, but every key must still get
  // its own serial, and no case is made that the timeline does not list.
  ObjectKey key = KeyAt(kKindCaseNote, 2031, 5, 6, 7, 8, 9, 0);
  ObjectKey seed = key;
  ASSERT_EQ(AddTimelineKeyKeepSerial(&seed), kTimelineOk);  // flags 2031, creates 05.timeline
  // Dropping the in-memory index makes the next load read the timeline from disk.
  ClearTimelineIndex();
  std::string month = At("0\\timeline\\2031\\05.timeline");
  FinishStoreWrites();
  // The year stays flagged while its month file is gone, so LoadTimelineIndex succeeds without
  // loading that month.
  ASSERT_EQ(RemoveFile(month), true);
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);  // flagged year, month missing: not loaded
  // A folder at the month file's path makes every later attempt to create that file fail.
  ASSERT_TRUE(MakeDirs(month));

  // With seed 1 the generator's first draw is 16807. That is below 65536, so masking to 16 bits
  // leaves the serial at 16807.
  g_rngSeed = 1;
  ObjectKey a = key;
  EXPECT_EQ(AddTimelineKey(&a), kTimelineNotWritten);
  EXPECT_EQ(+a.serial, 16807 & 0xFFFF);  // a serial even though nothing was appended
  EXPECT_EQ(GetTimelineMonth(2031, 5), nullptr);
  ObjectKey refused = key;
  // A case whose key cannot be appended to the timeline is refused: no head file is written and
  // the board count stays 0.
  EXPECT_EQ(StoreNewCase("不列", &refused, 1, 0, board_.board).status, kCaseNotListed);
  EXPECT_FALSE(PathExists(HeadPath(refused)));
  EXPECT_EQ(GetBoardRecord(0, board_.board)->caseCount, 0u);

  // Removing the folder lets the month file be made again. Two keys with the same timestamp must
  // then get different serials and separate files, and each file is checked for its own title.
  ASSERT_TRUE(std::filesystem::remove(OsPath(month)));
  ObjectKey first = key, second = key;
  ASSERT_EQ(StoreNewCase("一", &first, 1, 0, board_.board).status, kCaseOk);
  ASSERT_EQ(StoreNewCase("二", &second, 1, 0, board_.board).status, kCaseOk);
  EXPECT_NE(+first.serial, second.serial);
  EXPECT_STREQ(reinterpret_cast<const CaseRecord*>(Contents(HeadPath(first)).data())->title, "一");
  EXPECT_STREQ(reinterpret_cast<const CaseRecord*>(Contents(HeadPath(second)).data())->title, "二");
}

TEST_F(CaseStoreTest, NewCaseDrawsAgainWhenItsSerialNamesAnExistingFile) {
  ObjectKey key = KeyAt(kKindCaseNote, 2030, 1, 2, 3, 4, 5, 0);
  ObjectKey taken = key;
  // Seeding with 1 before the store call makes this the serial StoreNewCase draws first.
  taken.serial = static_cast<uint16_t>(16807 & 0xFFFF);  // what the generator gives first
  std::string takenPath = HeadPath(taken);
  std::string takenBody = BodyPath(taken);
  // Only the body file exists at this serial. StoreNewCase must count that as taken and draw
  // again, write no head file there, and leave the body's bytes as they were.
  ASSERT_EQ(CreateFileWith(takenBody, "someone else's body", 19, true), CreateResult::kCreated);

  g_rngSeed = 1;
  ASSERT_EQ(StoreNewCase("新", &key, 1, 0, board_.board).status, kCaseOk);
  EXPECT_NE(+key.serial, taken.serial);
  EXPECT_FALSE(PathExists(takenPath));
  EXPECT_EQ(Contents(takenBody), "someone else's body");
}

TEST_F(CaseStoreTest, ReceivedCaseNeverReplacesAnExistingFile) {
  ObjectKey key = KeyAt(kKindCaseObject, 2030, 1, 2, 3, 4, 5, 0x77);
  std::string path = HeadPath(key);
  // The head file already exists before the peer's case arrives.
  ASSERT_EQ(CreateFileWith(path, "mine", 4, true), CreateResult::kCreated);
  auto image = std::make_unique<CaseRecord>();
  InitCaseRecord(image.get(), "peer", &key);
  EXPECT_EQ(StoreReceivedCase(&key, image.get(), 0, board_.board, std::make_unique<CaseBody>()).status,
            kCaseFileExists);
  // The refusal comes before the board or the timeline is touched, and the existing file keeps its
  // bytes.
  EXPECT_EQ(Contents(path), "mine");
  EXPECT_EQ(+GetBoardRecord(0, board_.board)->caseCount, 0u);
  EXPECT_EQ(FindTimelineEntry(&key), kNotFound);
}

TEST_F(CaseStoreTest, ReceivedCaseIsMadeSafeAndKeepsItsSerial) {
  ObjectKey key = KeyAt(kKindCaseObject, 2030, 1, 2, 3, 4, 5, 0x77);
  auto image = std::make_unique<CaseRecord>();
  InitCaseRecord(image.get(), "peer", &key);
  // Every count is over its limit and every text field below is filled with no terminator.
  image->linkCount = 5000;
  image->markerCount = 999;
  image->valueCount = 77;
  image->bodyLinkWord = 0xDEADBEEF;
  std::memset(image->title, 'T', sizeof image->title);
  std::memset(image->contents[99].target, 'u', sizeof image->contents[99].target);

  auto body = std::make_unique<CaseBody>();
  std::memset(body->text, 'b', sizeof body->text);
  RefResult<CaseResult> made = StoreReceivedCase(&key, image.get(), 0, board_.board, std::move(body));
  ASSERT_EQ(made.status, kCaseOk);
  // A received case keeps the serial it came with (0x77); it is not redrawn as a local case is.
  EXPECT_EQ(+key.serial, 0x77);
  const CaseRecord* stored = GetCaseRecord(made.ref);
  // The counts are clamped (5000 to 70, 999 to 50, 77 to 30) and bodyLinkWord is cleared.
  EXPECT_EQ(+stored->linkCount, 70u);
  EXPECT_EQ(+stored->markerCount, 50);
  EXPECT_EQ(+stored->valueCount, 30);
  EXPECT_EQ(+stored->bodyLinkWord, 0u);
  EXPECT_EQ(std::strlen(stored->title), 159u);
  EXPECT_EQ(std::strlen(stored->contents[99].target), 255u);
  std::string file = Contents(HeadPath(key));
  // The word at offset 65532 of the written head file reads zero.
  EXPECT_EQ(coding::GetU32(reinterpret_cast<const uint8_t*>(file.data()) + 65532), 0u);
  // The body is terminated both in the file and in the grid copy, at kCaseBodySize - 1 characters.
  EXPECT_EQ(std::strlen(Contents(BodyPath(key)).c_str()), kCaseBodySize - 1);
  EXPECT_EQ(std::strlen(GetCaseBody(made.ref)->text), kCaseBodySize - 1);
  EXPECT_NE(FindTimelineEntry(&key), kNotFound);
}

TEST_F(CaseStoreTest, SaveModes) {
  ObjectKey key;
  RefResult<CaseResult> made = NewCase("保存", &key);
  ASSERT_EQ(made.status, kCaseOk);
  NodeRef r = made.ref;
  // A new case comes with its body: three line feeds, on disk and in the grid.
  std::string newBody(kCaseBodySize, '\0');
  // The expected body is kCaseBodySize bytes: three line feeds followed by zeros.
  newBody.replace(0, 3, "\n\n\n");
  EXPECT_EQ(Contents(BodyPath(key)), newBody);
  ASSERT_NE(GetCaseBody(r), nullptr);
  EXPECT_STREQ(GetCaseBody(r)->text, "\n\n\n");

  CaseRecord* record = GetCaseRecord(r);
  std::string before = Contents(HeadPath(key));
  // Changing the stamp and the status only in memory shows which save mode writes what.
  std::memset(&record->modifiedStamp, 0, 16);
  record->status = STATUS_SERIOUS;

  // Mode 1 only restamps: kind and serial of the case, the time now.
  EXPECT_EQ(SaveCaseRecord(1, r), kCaseOk);
  EXPECT_EQ(+record->modifiedStamp.kind, key.kind);
  EXPECT_EQ(+record->modifiedStamp.serial, key.serial);
  EXPECT_GE(+record->modifiedStamp.year, 2024);
  // Mode 1 changes memory only; the head file on disk is byte for byte as before.
  EXPECT_EQ(Contents(HeadPath(key)), before);

  EXPECT_EQ(SaveCaseRecord(0, r), kCaseOk);
  // Mode 0 writes the head file; the test reads the status back at byte 5.
  EXPECT_EQ(Contents(HeadPath(key))[5], STATUS_SERIOUS);

  // Eight bytes copies "changed" together with its terminator.
  std::memcpy(GetCaseBody(r)->text, "changed", 8);
  EXPECT_EQ(SaveCaseRecord(2, r), kCaseOk);
  EXPECT_STREQ(Contents(BodyPath(key)).c_str(), "changed");
  EXPECT_EQ(SaveCaseRecordLocked(r), kCaseOk);
}

TEST_F(CaseStoreTest, SaveReportsAFailedWrite) {
  ObjectKey key;
  RefResult<CaseResult> made = NewCase("lost", &key);
  ASSERT_EQ(made.status, kCaseOk);
  NodeRef r = made.ref;
  // The body file went: mode 2 reports it.
  ASSERT_TRUE(RemoveFile(BodyPath(key)));
  EXPECT_EQ(SaveCaseRecord(2, r), kCaseBodyNotWritten);
  ASSERT_TRUE(RemoveFile(HeadPath(key)));
  EXPECT_EQ(SaveCaseRecord(0, r), kCaseRecordNotWritten);
  EXPECT_FALSE(PathExists(HeadPath(key)));  // saves never create files
  EXPECT_FALSE(PathExists(BodyPath(key)));
}

TEST_F(CaseStoreTest, ACaseTheTimelineOrTheBoardCannotListIsNotMade) {
  // A month that holds 15,000 cases.
  ObjectKey first = KeyAt(kKindCaseNote, 2030, 6, 1, 0, 0, 0, 0);
  ASSERT_EQ(AddTimelineKeyKeepSerial(&first), kTimelineOk);
  TimelineMonth* month = GetTimelineMonth(2030, 6);
  ASSERT_NE(month, nullptr);
  // Copying the first key into every slot and setting the count to kTimelineEntries makes the
  // month full.
  for (uint32_t i = 1; i < kTimelineEntries; ++i) month->entries[i] = first;
  month->entryCount = kTimelineEntries;
  ObjectKey late = KeyAt(kKindCaseNote, 2030, 6, 30, 23, 59, 59, 0);
  RefResult<CaseResult> made = StoreNewCase("晚了", &late, 1, 0, board_.board);
  // The full month refuses the key before any file or board entry is made.
  EXPECT_EQ(made.status, kCaseTimelineFull);
  EXPECT_FALSE(PathExists(HeadPath(late)));
  EXPECT_EQ(GetBoardRecord(0, board_.board)->caseCount, 0u);
  // Late too for a peer's case.
  auto image = std::make_unique<CaseRecord>();
  InitCaseRecord(image.get(), "对方", &late);
  EXPECT_EQ(StoreReceivedCase(&late, image.get(), 0, board_.board, std::make_unique<CaseBody>()).status,
            kCaseTimelineFull);

  // The board's file cannot take the key: the case file goes again and its
  // timeline entry reads as a deleted case's.
  std::string boardPath;
  ASSERT_TRUE(BoardFilePath(0, board_.board, &boardPath));
  // Without the board file, adding the key to the board fails after the case files and the
  // timeline entry already exist. The store then undoes its work: it removes both files, keeps the
  // count at 0 and zeroes the board's first key slot.
  ASSERT_TRUE(RemoveFile(boardPath));
  ObjectKey key;
  made = NewCase("无处", &key);
  EXPECT_EQ(made.status, kCaseNotListed);
  EXPECT_FALSE(PathExists(HeadPath(key)));
  EXPECT_FALSE(PathExists(BodyPath(key)));
  EXPECT_EQ(GetBoardRecord(0, board_.board)->caseCount, 0u);
  ObjectKey zero{};
  EXPECT_EQ(std::memcmp(&GetBoardRecord(0, board_.board)->caseKeys[0], &zero, 16), 0);
  int entry = FindTimelineEntry(&key);
  ASSERT_GE(entry, 0);
  // The timeline entry stays findable, but its kind is raised to kKindDeletedFlag or above.
  EXPECT_GE(+GetTimelineMonth(key.year, key.month)->entries[entry].kind, kKindDeletedFlag);
}

TEST_F(CaseStoreTest, AutomaticStatus) {
  ObjectKey key;
  RefResult<CaseResult> made = NewCase("auto", &key);
  ASSERT_EQ(made.status, kCaseOk);
  CaseRecord* record = GetCaseRecord(made.ref);
  struct Row {
    int32_t target, autoDate, changeDate;
    uint8_t status, expected;
  } rows[] = {
      {1, 20240309, 20240308, 0, 1},  // date passed, changed two days ago
      {1, 20240310, 20240308, 0, 0},  // on the automatic date itself
      {1, 20240309, 20240310, 0, 0},  // changed by hand today
      {1, 0, 0, 0, 0},                // no automatic date
      {2, 20240301, 0, 2, 2},         // already there
      {-3, 20240301, 0, 0, 1},        // a stray target stays inside the status set
      {6, 20240301, 0, 0, 2},
  };
  // Each row is applied with today fixed at 20240310. Row one moves to target 1, because the
  // automatic date 20240309 has passed and the last change on 20240308 came before it. An
  // automatic date of today, a hand change today, or no date leaves the status alone. The
  // out-of-range targets -3 and 6 end at 1 and 2.
  for (const Row& row : rows) {
    record->autoStatusTarget = row.target;
    record->autoStatusDate = row.autoDate;
    record->statusChangeDate = row.changeDate;
    record->status = row.status;
    ApplyAutoStatusOn(record, 20240310);
    EXPECT_EQ(+record->status, row.expected) << row.target << " " << row.autoDate;
  }
  // The change reached the file without a restamp.
  record->autoStatusTarget = 3;
  record->autoStatusDate = 20240301;
  record->status = 0;
  // The stamp is copied before the rule runs, so it can be compared afterwards with the 16 bytes
  // at offset 2660 of the file.
  ObjectKey stamp = record->modifiedStamp;
  ApplyAutoStatusOn(record, 20240310);
  std::string file = Contents(HeadPath(key));
  EXPECT_EQ(file[5], 3);
  EXPECT_EQ(std::memcmp(file.data() + 2660, &stamp, 16), 0);
}

TEST_F(CaseStoreTest, FreeContentSlot) {
  ObjectKey key;
  NodeRef r = NewCase("slots", &key).ref;
  CaseRecord* record = GetCaseRecord(r);
  // With every slot holding an image, no slot is free.
  for (auto& slot : record->contents) slot.type = kContentImage;
  EXPECT_EQ(FindFreeContentSlot(r), kNotFound);
  record->contents[37].type = kContentFree;
  // Only slot 37 is free, so that index is returned.
  EXPECT_EQ(FindFreeContentSlot(r), 37);
  EXPECT_EQ(FindFreeContentSlot(NodeRef{5, r.frame, r.board, r.slot}), 37);  // kind not looked at
}

// A record file of nothing but 'Z' bytes has every count far too large and no terminator in any
// text field.
TEST_F(CaseStoreTest, CaseFilesAreMadeSafeWhenRead) {
  auto image = std::make_unique<CaseRecord>();
  std::memset(image.get(), 'Z', sizeof *image);  // every count huge, no terminator anywhere
  std::string path = At("damaged.case");
  ASSERT_EQ(CreateFileWith(path, image.get(), kCaseRecordSize, true), CreateResult::kCreated);
  auto record = std::make_unique<CaseRecord>();
  ASSERT_TRUE(ReadCaseRecordFile(path, record.get()));
  // Reading applies the same limits as a received case: counts clamped, bodyLinkWord cleared, and
  // each text field cut to its last byte.
  EXPECT_EQ(+record->linkCount, 70u);
  EXPECT_EQ(+record->markerCount, 50);
  EXPECT_EQ(+record->valueCount, 30);
  EXPECT_EQ(+record->bodyLinkWord, 0u);
  EXPECT_EQ(std::strlen(record->title), 159u);
  EXPECT_EQ(std::strlen(record->valueNames[29]), 15u);
  EXPECT_EQ(std::strlen(record->markers[49].name), 15u);
  EXPECT_EQ(std::strlen(record->contents[0].title), 255u);

  auto body = std::make_unique<CaseBody>();
  // The body reader takes any file as raw bytes, so the same damaged file reads as a body ending
  // at kCaseBodySize - 1 characters.
  ASSERT_TRUE(ReadCaseBodyFile(path, body.get()));
  EXPECT_EQ(std::strlen(body->text), kCaseBodySize - 1);
  // A missing file makes the read return false.
  EXPECT_FALSE(ReadCaseRecordFile(At("missing.case"), record.get()));
}

TEST(CaseCodes, CaptionsStayInsideTheirSets) {
  EXPECT_STREQ(CaseStatusCaption(STATUS_GOOD), "良好");
  EXPECT_STREQ(NodeTypeCaption(NODE_EVENT), "事件");
  EXPECT_STREQ(ImportanceCaption(kImportanceCritical), "要命");
  EXPECT_STREQ(DifficultyCaption(kDifficultyImpossible), "无法完成");
  EXPECT_STREQ(CognitionCaption(kCognitionDoubted), "存疑");
  EXPECT_STREQ(ClosenessCaption(1), "紧密关系");
  // Values outside each set, negative or large, give an empty caption rather than reading past a
  // table.
  for (int bad : {-1, 4, 255, 102, 100000}) {
    EXPECT_STREQ(CaseStatusCaption(bad), "");
    EXPECT_STREQ(NodeTypeCaption(bad), "");
    EXPECT_STREQ(CognitionCaption(bad), "");
  }
}

}  // namespace
