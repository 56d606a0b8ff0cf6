/*
 * Tests for the timeline index. The root file holds a 4-byte year count and then a 2-byte flag per
 * year at offset 4 + 2 × year. Each flagged year has a folder of month files, and each month file
 * is a fixed-size record of object keys. `LoadTimelineIndex` reads these files into
 * `g_timelineIndex`, and `AddTimelineKey` appends a key to its month file before it flags the
 * year. Bindings are built from the loaded months and tie each month entry to a case record and
 * its title.
 */
#include "storage/timeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/coding.h"
#include "storage/case_grid.h"
#include "storage/case_store.h"
#include "storage/random.h"
#include "storage/repair_backup.h"
#include "store_fixture.h"

namespace {

// Every test starts from a loaded index. `LoadMonthWithEntries` writes a month file straight to
// disk and reloads, so the test sees the state a later run would find.
class TimelineTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  }

  // A month file of `count` distinct entries, its year flagged, then the
  // index loaded from disk.
  void LoadMonthWithEntries(int year, int month, uint32_t count) {
    auto record = std::make_unique<TimelineMonth>();
    ObjectKey key = KeyAt(kKindCaseNote, year, month, 1, 0, 0, 0, 0);
    InitTimelineMonth(record.get(), &key);
    record->entryCount = count;
    // Only the first `kTimelineEntries` slots are filled, so a count past capacity (99999) leaves
    // a record whose stored count overstates its entries. Serial `i` keeps the keys distinct. For
    // example, i = 3725 gives day 2, fifth field 2, seventh field 5 and serial 3725.
    for (uint32_t i = 0; i < std::min(count, kTimelineEntries); ++i)
      record->entries[i] = KeyAt(kKindCaseNote, year, month, 1 + i / 3600 % 28, i / 60 % 60, 0,
                                 i % 60, static_cast<uint16_t>(i));
    ASSERT_TRUE(MakeDirs(FormatText("%s0\\timeline\\%04d", g_workspaceRoot.c_str(), year)));
    ASSERT_EQ(CreateFileWith(FormatText("%s0\\timeline\\%04d\\%02d.timeline",
                                        g_workspaceRoot.c_str(), year, month),
                             record.get(), kTimelineMonthSize, true),
              CreateResult::kCreated);
    uint8_t flag[2];
    coding::PutU16(flag, 1);
    // This writes only the year's 2-byte flag at 4 + 2 × year (4064 for 2030). The year count at
    // offset 0 is left untouched.
    ASSERT_TRUE(UpdateFileAt(At("0\\timeline\\root.timeline"), 4 + 2 * year, flag, 2));
    ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  }
};

TEST_F(TimelineTest, NewIndexHasAnEmptyRoot) {
  // A fresh index creates a root of exactly `kTimelineRootSize` bytes with no years counted.
  EXPECT_EQ(FileLength(At("0\\timeline\\root.timeline")), kTimelineRootSize);
  EXPECT_EQ(+g_timelineIndex.root.yearCount, 0u);
}

TEST_F(TimelineTest, ARootThatCannotBeKeptOpenFailsTheLoad) {
  std::string root = At("0\\timeline\\root.timeline");
  ASSERT_TRUE(RemoveFile(root));
  // A directory at the root's path makes the load report `kTimelineRootNotOpen` rather than
  // succeed.
  ASSERT_TRUE(MakeDirs(root));  // a folder where the root file should be
  EXPECT_EQ(LoadTimelineIndex(), kTimelineRootNotOpen);
}

TEST_F(TimelineTest, FirstKeyOfANewYearCreatesYearAndMonth) {
  // With seed 1 the generator's first draw is 16807. The key keeps its low 16 bits as its serial.
  g_rngSeed = 1;
  ObjectKey key = KeyAt(kKindCaseObject, 2031, 7, 14, 9, 30, 15, 0);
  ASSERT_EQ(AddTimelineKey(&key), kTimelineOk);
  EXPECT_EQ(+key.serial, 16807 & 0xFFFF);
  EXPECT_TRUE(IsDirectory(At("0\\timeline\\2031")));

  std::string root = Contents(At("0\\timeline\\root.timeline"));
  auto* r = reinterpret_cast<const uint8_t*>(root.data());
  EXPECT_EQ(coding::GetU32(r), 1u);
  // The new year's flag sits at 4 + 2 × 2031 = 4066, and the count at offset 0 went from 0 to 1.
  EXPECT_EQ(coding::GetU16(r + 4 + 2 * 2031), 1);

  std::string month = Contents(At("0\\timeline\\2031\\07.timeline"));
  ASSERT_EQ(month.size(), kTimelineMonthSize);
  const auto* m = reinterpret_cast<const TimelineMonth*>(month.data());
  EXPECT_EQ(+m->recordSize, kTimelineMonthSize);
  EXPECT_EQ(+m->entryCount, 1u);
  EXPECT_STREQ(m->name, "2031.07");
  EXPECT_EQ(+m->ownKey.kind, kKindTimelineMonth);
  // The month record names itself with a key of kind `kKindTimelineMonth` and serial 0xFFFF. Its
  // first entry holds the caller's 16-byte key unchanged.
  EXPECT_EQ(+m->ownKey.serial, 0xFFFF);
  EXPECT_EQ(+m->nodeHeaderA, -1);
  EXPECT_EQ(std::memcmp(&m->entries[0], &key, 16), 0);

  // The next key of the month is appended.
  ObjectKey next = KeyAt(kKindCaseObject, 2031, 7, 20, 9, 30, 15, 0);
  ASSERT_EQ(AddTimelineKey(&next), kTimelineOk);
  month = Contents(At("0\\timeline\\2031\\07.timeline"));
  EXPECT_EQ(reinterpret_cast<const TimelineMonth*>(month.data())->entryCount, 2u);
  // A second key in an existing year is appended without raising the year count.
  EXPECT_EQ(+g_timelineIndex.root.yearCount, 1u);

  // A later run loads it.
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  // After a reload, `FindTimelineEntry` returns the key's position within its month, here 1.
  EXPECT_EQ(FindTimelineEntry(&next), 1);
}

TEST_F(TimelineTest, AYearIsFlaggedOnlyOnceItsMonthFileHoldsTheKey) {
  const std::string rootPath = At("0\\timeline\\root.timeline");
  const std::string monthPath = At("0\\timeline\\2032\\03.timeline");
  const std::string emptyRoot = Contents(rootPath);
  ObjectKey key = KeyAt(kKindCaseNote, 2032, 3, 4, 5, 6, 7, 0x42);

  // The month file cannot be made (a full disk): the year stays unflagged.
  g_storeCreateFault = [](std::string_view p) { return p.find("03.timeline") != std::string_view::npos; };
  // The keep-serial variant stores the key with its given serial, 0x42. The month file is written
  // first, so refusing it leaves both the root and the flag unchanged.
  EXPECT_EQ(AddTimelineKeyKeepSerial(&key), kTimelineNotWritten);
  EXPECT_EQ(Contents(rootPath), emptyRoot);
  EXPECT_EQ(+g_timelineIndex.root.yearFlags[2032], 0);
  EXPECT_FALSE(PathExists(monthPath));

  // The flag cannot be written: the key is taken out of its month again.
  g_storeCreateFault = [](std::string_view p) { return p.find("root.timeline") != std::string_view::npos; };
  // The month write lands but the root write is refused. The key is removed again, so the month
  // file is left on disk with a stored count of 0.
  EXPECT_EQ(AddTimelineKeyKeepSerial(&key), kTimelineNotWritten);
  EXPECT_EQ(Contents(rootPath), emptyRoot);
  EXPECT_EQ(reinterpret_cast<const TimelineMonth*>(Contents(monthPath).data())->entryCount, 0u);
  EXPECT_EQ(FindTimelineEntry(&key), kNotFound);

  // With room again, the month left unflagged takes the key and its year
  // is flagged.
  g_storeCreateFault = nullptr;
  // This time the existing, unflagged month file takes the key at index 0, and the year is
  // flagged.
  ASSERT_EQ(AddTimelineKeyKeepSerial(&key), kTimelineOk);
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  EXPECT_EQ(FindTimelineEntry(&key), 0);
}

TEST_F(TimelineTest, ImageKeysKeepTheirSerial) {
  ObjectKey image = KeyAt(kKindCaseImage, 2030, 2, 3, 4, 5, 6, 0x1234);
  // Image kinds keep their serial even through `AddTimelineKey`, which otherwise assigns one.
  ASSERT_EQ(AddTimelineKey(&image), kTimelineOk);
  EXPECT_EQ(+image.serial, 0x1234);
  EXPECT_EQ(FindTimelineEntry(&image), 0);
}

TEST_F(TimelineTest, MarkingDeletedSetsBitFifteenOnce) {
  ObjectKey key = KeyAt(kKindCaseObject, 2030, 2, 3, 4, 5, 6, 0);
  ASSERT_EQ(AddTimelineKey(&key), kTimelineOk);
  EXPECT_EQ(MarkTimelineKeyDeleted(&key), kTimelineOk);
  // Marking twice is harmless: bit 15 is set, not toggled.
  EXPECT_EQ(MarkTimelineKeyDeleted(&key), kTimelineOk);
  EXPECT_EQ(+GetTimelineMonth(2030, 2)->entries[0].kind, 0x8065);
  std::string month = Contents(At("0\\timeline\\2030\\02.timeline"));
  // A month file's entries start at byte 23104, and `entries[0].kind` is their first field. The
  // stored kind 0x8065 is `kKindCaseObject` with bit 15 set.
  EXPECT_EQ(coding::GetU16(reinterpret_cast<const uint8_t*>(month.data()) + 23104), 0x8065);
  EXPECT_EQ(FindTimelineEntry(&key), 0);  // found whatever bit 15 says
  ObjectKey absent = key;
  // Flipping the serial's low bit gives a key not in the month, so marking reports
  // `kTimelineNoEntry`.
  absent.serial ^= 1;
  EXPECT_EQ(MarkTimelineKeyDeleted(&absent), kTimelineNoEntry);
}

TEST_F(TimelineTest, KeysOutsideTheCalendarAreRefused) {
  // Years 2998 and 65535 and months 0 and 13 are refused by add and mark, and find reports not
  // found.
  for (auto [year, month] : {std::pair{2998, 1}, {2030, 13}, {2030, 0}, {65535, 255}}) {
    ObjectKey key = KeyAt(kKindCaseObject, year, month, 1, 0, 0, 0, 0);
    EXPECT_EQ(AddTimelineKey(&key), kTimelineBadDate) << year << "-" << month;
    EXPECT_EQ(MarkTimelineKeyDeleted(&key), kTimelineBadDate);
    EXPECT_EQ(FindTimelineEntry(&key), kNotFound);
  }
  // A null key is also reported as not found.
  EXPECT_EQ(FindTimelineEntry(nullptr), kNotFound);
  // Month 0 of 2031 must not land in December 2030.
  EXPECT_EQ(GetTimelineMonth(2030, 12), nullptr);
}

TEST_F(TimelineTest, AMonthFileThatWasNotLoadedIsReadCutOrLeftAlone) {
  // The year is flagged; May's file could not be loaded: it holds 8 bytes.
  LoadMonthWithEntries(2030, 4, 1);
  std::string path = At("0\\timeline\\2030\\05.timeline");
  ASSERT_EQ(CreateFileWith(path, "appeared", 8, true), CreateResult::kCreated);
  ASSERT_EQ(LoadTimelineIndex(), kTimelineOk);
  ASSERT_EQ(GetTimelineMonth(2030, 5), nullptr);

  // It holds no month: its original is kept, and a new month lists the key.
  g_rngSeed = 1;
  ObjectKey key = KeyAt(kKindCaseObject, 2030, 5, 1, 0, 0, 0, 0);
  // Adding to a month whose file holds no record moves the file into the repair set, writes a new
  // full-size month and assigns a fresh serial.
  EXPECT_EQ(AddTimelineKey(&key), kTimelineOk);
  EXPECT_EQ(+key.serial, 16807 & 0xFFFF);
  ASSERT_NE(GetTimelineMonth(2030, 5), nullptr);
  EXPECT_EQ(FindTimelineEntry(&key), 0);
  EXPECT_EQ(Contents(path).size(), kTimelineMonthSize);
  EXPECT_EQ(Contents(RepairSetFolder() + "0\\timeline\\2030\\05.timeline"), "appeared");
  EXPECT_EQ(UntoldRepairs(), kUntoldFilesDamaged);  // its entries are gone: told at the next open

  // A folder in June's place cannot be kept: the key is not listed, and the
  // caller hears it (it still gets its serial).
  ASSERT_TRUE(MakeDirs(At("0\\timeline\\2030\\06.timeline")));
  ObjectKey june = KeyAt(kKindCaseObject, 2030, 6, 1, 0, 0, 0, 0);
  // A folder where June's file should be cannot be replaced. The add reports `kTimelineNotWritten`
  // and leaves the folder as it was.
  EXPECT_EQ(AddTimelineKey(&june), kTimelineNotWritten);
  EXPECT_NE(+june.serial, 0);
  EXPECT_EQ(GetTimelineMonth(2030, 6), nullptr);
  EXPECT_TRUE(IsDirectory(At("0\\timeline\\2030\\06.timeline")));

  // A whole month file that came after the load is read, and the key goes
  // after its entries.
  auto july = std::make_unique<TimelineMonth>();
  ObjectKey old = KeyAt(kKindCaseNote, 2030, 7, 2, 0, 0, 0, 7);
  InitTimelineMonth(july.get(), &old);
  july->entries[0] = old;
  july->entryCount = 1;
  ASSERT_EQ(CreateFileWith(At("0\\timeline\\2030\\07.timeline"), july.get(), kTimelineMonthSize, true),
            CreateResult::kCreated);
  ObjectKey later = KeyAt(kKindCaseObject, 2030, 7, 3, 0, 0, 0, 0);
  // July's file appeared after the load. It is read before the key is appended, so the old entry
  // stays at 0 and the new key lands at 1.
  EXPECT_EQ(AddTimelineKey(&later), kTimelineOk);
  EXPECT_EQ(FindTimelineEntry(&old), 0);
  EXPECT_EQ(FindTimelineEntry(&later), 1);
  std::string file = Contents(At("0\\timeline\\2030\\07.timeline"));
  // The stored entry count sits at byte 23100, just before the entries.
  EXPECT_EQ(coding::GetU32(reinterpret_cast<const uint8_t*>(file.data()) + 23100), 2u);
}

TEST_F(TimelineTest, AFullMonthOf15000Entries) {
  // A month loaded with 14999 entries leaves room for exactly one more.
  LoadMonthWithEntries(2030, 6, 14999);
  TimelineMonth* month = GetTimelineMonth(2030, 6);
  ASSERT_NE(month, nullptr);
  ASSERT_EQ(+month->entryCount, 14999u);

  ObjectKey last = KeyAt(kKindCaseNote, 2030, 6, 28, 12, 0, 0, 0);
  ASSERT_EQ(AddTimelineKey(&last), kTimelineOk);
  EXPECT_EQ(+month->entryCount, 15000u);
  ObjectKey over = KeyAt(kKindCaseNote, 2030, 6, 28, 12, 0, 1, 0);
  // Past 15000 entries the add reports `kTimelineMonthFull`. The count stays 15000 both in memory
  // and in the file.
  EXPECT_EQ(AddTimelineKey(&over), kTimelineMonthFull);
  EXPECT_EQ(+month->entryCount, 15000u);
  std::string file = Contents(At("0\\timeline\\2030\\06.timeline"));
  ASSERT_EQ(file.size(), kTimelineMonthSize);
  EXPECT_EQ(coding::GetU32(reinterpret_cast<const uint8_t*>(file.data()) + 23100), 15000u);

  // Entries past the 10,000th bind like any other.
  auto record = std::make_unique<CaseRecord>();
  InitCaseRecord(record.get(), "late", &last);
  ASSERT_TRUE(g_caseGrid.Put(0, 0, 0, std::move(record), nullptr));
  // Binding finds the case's key in its month and fills the binding slot at the same index. Here
  // that is slot 14999, well past slot 10000.
  EXPECT_EQ(BindNewCaseToTimeline(NodeRef{kNodeCase, 0, 0, 0}), kTimelineOk);
  TimelineBindings* bindings = GetTimelineBindings(2030, 6);
  ASSERT_NE(bindings, nullptr);
  EXPECT_EQ(+bindings->count, 15000u);
  const TimelineBinding& b = bindings->slots[14999];
  EXPECT_EQ(+b.boundFlag, 0);
  EXPECT_EQ(+b.record, g_caseGrid.Record(0, 0, 0));
  EXPECT_STREQ(b.title, "late");
  // Slots whose entry has no bound case keep `boundFlag` -1.
  EXPECT_EQ(+bindings->slots[12000].boundFlag, -1);
}

TEST_F(TimelineTest, EntryCountInAFileIsCut) {
  // A stored count of 99999 is cut to 15000 on load, and the bindings take the same count.
  LoadMonthWithEntries(2030, 8, 99999);
  ASSERT_NE(GetTimelineMonth(2030, 8), nullptr);
  EXPECT_EQ(+GetTimelineMonth(2030, 8)->entryCount, 15000u);
  EXPECT_EQ(GetTimelineBindings(2030, 8)->count, 15000u);
}

TEST_F(TimelineTest, BindingTheFirstCaseOfANewMonth) {
  NodeRef board = MakeWorkspaceWithBoard();
  ObjectKey key{};
  MakeObjectKey(kKindCaseNote, &key);
  std::string title(40, 't');
  RefResult<CaseResult> made = StoreNewCase(title.c_str(), &key, 1, 0, board.board);
  ASSERT_EQ(made.status, kCaseOk);
  NodeRef r = made.ref;
  EXPECT_EQ(GetTimelineBindings(key.year, key.month), nullptr);  // made by the first bind
  // Binding copies the case's serial, day and slot, and cuts the 40-byte title to 31 bytes.
  ASSERT_EQ(BindNewCaseToTimeline(r), kTimelineOk);
  TimelineBindings* bindings = GetTimelineBindings(key.year, key.month);
  ASSERT_NE(bindings, nullptr);
  EXPECT_EQ(+bindings->count, 1u);
  const TimelineBinding& b = bindings->slots[0];
  EXPECT_EQ(+b.boundFlag, 0);
  EXPECT_EQ(+b.serial, key.serial);
  EXPECT_EQ(+b.day, key.day);
  EXPECT_EQ(+b.ref.slot, r.slot);
  EXPECT_EQ(std::strlen(b.title), 31u);
  // A two-byte character across the 31-byte cut is left out whole.
  std::strcpy(GetCaseRecord(r)->title, (std::string(30, 't') + "白板").c_str());
  // Here 30 bytes of 't' are followed by a multi-byte character that would cross the 31-byte
  // limit. Rebinding keeps only the 30 't' bytes.
  ASSERT_EQ(BindCaseToTimeline(r), kTimelineOk);
  EXPECT_EQ(std::string(bindings->slots[0].title), std::string(30, 't'));
  // A slot with no case on the board, or a node that is not a case, gives `kTimelineBadArgument`.
  EXPECT_EQ(BindCaseToTimeline(NodeRef{kNodeCase, 0, board.board, 5}), kTimelineBadArgument);
  EXPECT_EQ(BindCaseToTimeline(NodeRef{kNodeProblem, 0, board.board, 0}), kTimelineBadArgument);
}

}  // namespace
