/*
 * Checks the problem and sentry lists, which are stored the same way. A root file holds a u32
 * count followed by 16-byte ObjectKeys, and each entry has its own record file named from its key.
 * LoadProblems and LoadSentries create a first entry in a new workspace; otherwise they read the
 * root and the records back, clamping counts and names taken from disk. The create, delete, save
 * and rename calls check names and indices before they change the in-memory table and the files.
 * ShiftDateKey and DaysInMonthOfStamp do calendar arithmetic on date stamps, and
 * ComputeSentryWindow writes a sentry's date range into g_sentryWindow.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/coding.h"
#include "storage/date_shift.h"
#include "storage/problem_store.h"
#include "storage/sentry_store.h"
#include "store_fixture.h"

namespace {

using ProblemSentryTest = StoreTest;

// Record file path for the problem in a table slot, taken from the key the root holds for that
// slot.
std::string ProblemFile(int index) {
  std::string path;
  ProblemFilePath(g_problemTable.root.keys[index], &path);
  return path;
}

TEST_F(ProblemSentryTest, NewWorkspaceGetsAFirstProblemAndSentry) {
  ASSERT_EQ(LoadProblems(), kProblemCreated);
  ASSERT_EQ(+g_problemTable.root.count, 1u);
  const ProblemRecord* p = GetProblemRecord(0);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->name, "第一个问题");
  const char* names[] = {"要素1", "要素2", "要素3", "要素4", "要素5", "---", "---", "---", "---", "---"};
  for (int e = 0; e < 10; ++e) EXPECT_STREQ(p->elements[e].name, names[e]);
  EXPECT_EQ(+p->labelX, -9999);
  EXPECT_EQ(+p->labelY, -9999);
  EXPECT_EQ(+p->floating, 0);
  EXPECT_EQ(+p->ownKey.kind, kKindProblem);
  FinishStoreWrites();
  // The record file and the root file are written at their fixed sizes, kProblemRecordSize and
  // kProblemRootSize.
  EXPECT_EQ(FileLength(ProblemFile(0)), kProblemRecordSize);
  EXPECT_EQ(FileLength(At("0\\problem\\root.problem")), kProblemRootSize);

  ASSERT_EQ(LoadSentries(), kSentryCreated);
  const SentryRecord* s = GetSentryRecord(0);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "第一个岗哨");
  ObjectKey today{};
  // MakeObjectKey with kind 0 supplies today's date. A new sentry takes that date, with three days
  // before and three after.
  MakeObjectKey(0, &today);
  EXPECT_EQ(+s->date.year, today.year);
  EXPECT_EQ(+s->date.month, today.month);
  EXPECT_EQ(+s->date.day, today.day);
  EXPECT_EQ(+s->daysBefore, 3);
  EXPECT_EQ(+s->daysAfter, 3);
  EXPECT_EQ(+s->x, -9999);
  FinishStoreWrites();
  EXPECT_EQ(FileLength(SentryFilePath(g_sentryTable.root.keys[0])), kSentryRecordSize);

  // A second open reads what the first wrote.
  ClearProblemTable();
  ClearSentryTable();
  EXPECT_EQ(LoadProblems(), kProblemOk);
  EXPECT_STREQ(GetProblemRecord(0)->elements[4].name, "要素5");
  EXPECT_EQ(LoadSentries(), kSentryOk);
  EXPECT_STREQ(GetSentryRecord(0)->name, "第一个岗哨");
}

TEST_F(ProblemSentryTest, CreateProblemRefusals) {
  ASSERT_EQ(LoadProblems(), kProblemCreated);
  // Names may be at most 32 bytes: 33 is refused and 32 is accepted. A null name counts as a bad
  // name, and an existing name, compared as UTF-8 bytes, is refused as taken.
  EXPECT_EQ(CreateProblem(std::string(33, 'p').c_str()), kProblemBadName);
  EXPECT_EQ(CreateProblem(nullptr), kProblemBadName);
  EXPECT_EQ(CreateProblem(std::string(32, 'p').c_str()), 1);
  EXPECT_EQ(CreateProblem("第一个问题"), kProblemNameTaken);
  // A successful create returns the new index. Indices 2..79 fill the table to 80 entries, so the
  // next create finds it full.
  for (int i = 2; i < 80; ++i) ASSERT_EQ(CreateProblem(("问题" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(CreateProblem("eighty-one"), kProblemTableFull);
}

TEST_F(ProblemSentryTest, DeletingTheMiddleProblem) {
  ASSERT_EQ(LoadProblems(), kProblemCreated);
  ASSERT_EQ(CreateProblem("B"), 1);
  ASSERT_EQ(CreateProblem("C"), 2);
  ObjectKey keyA = g_problemTable.root.keys[0], keyC = g_problemTable.root.keys[2];
  std::string fileB = ProblemFile(1);
  // This marker on C's element 7 shows that the whole record moves down a slot, not just its name.
  GetProblemRecord(2)->elements[7].nodeCount = 4;

  EXPECT_EQ(DeleteProblem(1), kProblemOk);
  EXPECT_EQ(+g_problemTable.root.count, 2u);
  EXPECT_STREQ(GetProblemRecord(0)->name, "第一个问题");
  EXPECT_STREQ(GetProblemRecord(1)->name, "C");
  EXPECT_EQ(+GetProblemRecord(1)->elements[7].nodeCount, 4);
  EXPECT_EQ(GetProblemRecord(2), nullptr);
  EXPECT_FALSE(OnDisk(fileB));

  // In the root, A's key is at offset 4 and C's key has moved up to offset 20. The freed third
  // slot, at offset 36, is zeroed.
  std::string root = Contents(At("0\\problem\\root.problem"));
  EXPECT_EQ(coding::GetU32(reinterpret_cast<const uint8_t*>(root.data())), 2u);
  EXPECT_EQ(std::memcmp(root.data() + 4, &keyA, 16), 0);
  EXPECT_EQ(std::memcmp(root.data() + 20, &keyC, 16), 0);
  EXPECT_EQ(root.substr(36, 16), std::string(16, '\0'));

  // Index 2 now equals the count, so it is refused. When both remaining problems are gone, index 0
  // reports kProblemTableEmpty rather than a bad index, so the empty check comes first.
  EXPECT_EQ(DeleteProblem(2), kProblemBadIndex);
  EXPECT_EQ(DeleteProblem(-1), kProblemBadIndex);
  ASSERT_EQ(DeleteProblem(0), kProblemOk);
  ASSERT_EQ(DeleteProblem(0), kProblemOk);
  EXPECT_EQ(DeleteProblem(0), kProblemTableEmpty);
}

TEST_F(ProblemSentryTest, SavesWriteTheirFieldsAndRefuseBadIndices) {
  ASSERT_EQ(LoadProblems(), kProblemCreated);
  ProblemRecord* p = GetProblemRecord(0);
  p->floating = 1;
  p->labelX = 500;
  p->elements[3].nodeCount = 2;
  EXPECT_EQ(SaveProblemHead(0), kProblemOk);
  EXPECT_EQ(SaveProblemElement(0, 3), kProblemOk);
  std::string file = Contents(ProblemFile(0));
  // The record layout is: floating at byte 41, labelX as an i32 at 42, and elements from byte 4040
  // in steps of 3244, each with nodeCount at +40. Element 3's count is at 4040 + 3·3244 + 40 =
  // 13812.
  EXPECT_EQ(file[41], 1);
  EXPECT_EQ(coding::GetI32(reinterpret_cast<const uint8_t*>(file.data()) + 42), 500);
  EXPECT_EQ(coding::GetI32(reinterpret_cast<const uint8_t*>(file.data()) + 4040 + 3 * 3244 + 40), 2);

  // Indices arrive from peers.
  EXPECT_EQ(SaveProblemHead(1), kProblemBadIndex);
  EXPECT_EQ(SaveProblemHead(-5), kProblemBadIndex);
  // Element indices must be 0..9 and are checked apart from the problem index, which is also
  // checked below.
  EXPECT_EQ(SaveProblemElement(0, 10), kProblemBadElement);
  EXPECT_EQ(SaveProblemElement(0, -1), kProblemBadElement);
  EXPECT_EQ(SaveProblemElement(100, 0), kProblemBadIndex);
  ASSERT_EQ(LoadSentries(), kSentryCreated);
  EXPECT_EQ(SaveSentry(1), kSentryBadIndex);
  EXPECT_EQ(SaveSentry(-1), kSentryBadIndex);
  GetSentryRecord(0)->watchCount = 2;
  EXPECT_EQ(SaveSentry(0), kSentryOk);
  // A sentry record keeps watchCount as an i32 at byte 73.
  EXPECT_EQ(coding::GetI32(reinterpret_cast<const uint8_t*>(
                Contents(SentryFilePath(g_sentryTable.root.keys[0])).data()) + 73),
            2);
}

TEST_F(ProblemSentryTest, NameSettersCutPeersLongNames) {
  ASSERT_EQ(LoadProblems(), kProblemCreated);
  ASSERT_EQ(LoadSentries(), kSentryCreated);
  // The 127-byte name is cut to 32 bytes for problem and sentry names and to 39 for element names.
  // The fields after each name (zero40, nodeCount, x) keep their values.
  std::string fromPeer(127, 'n');
  EXPECT_EQ(SetProblemName(0, fromPeer.c_str()), kProblemOk);
  EXPECT_EQ(std::strlen(GetProblemRecord(0)->name), 32u);
  EXPECT_EQ(+GetProblemRecord(0)->zero40, 0);
  EXPECT_EQ(SetProblemElementName(0, 9, fromPeer.c_str()), kProblemOk);
  EXPECT_EQ(std::strlen(GetProblemRecord(0)->elements[9].name), 39u);
  EXPECT_EQ(+GetProblemRecord(0)->elements[9].nodeCount, 0);
  EXPECT_EQ(SetSentryName(0, fromPeer.c_str()), kSentryOk);
  EXPECT_EQ(std::strlen(GetSentryRecord(0)->name), 32u);
  EXPECT_EQ(+GetSentryRecord(0)->zero40, 0);
  EXPECT_EQ(+GetSentryRecord(0)->x, -9999);

  EXPECT_EQ(SetProblemName(3, "x"), kProblemBadIndex);
  EXPECT_EQ(SetProblemElementName(0, 10, "x"), kProblemBadElement);
  EXPECT_EQ(SetSentryName(-1, "x"), kSentryBadIndex);
}

// These values outside the allowed ranges are written straight into the files: nodeCount 5000 for
// element 0, -7 for element 1, a 40-byte name with no terminator, watchCount 99, and a root count
// of 4000.
TEST_F(ProblemSentryTest, CountsInProblemAndSentryFilesAreCut) {
  ASSERT_EQ(LoadProblems(), kProblemCreated);
  ASSERT_EQ(LoadSentries(), kSentryCreated);
  uint8_t word[4];
  coding::PutI32(word, 5000);
  ASSERT_TRUE(UpdateFileAt(ProblemFile(0), 4040 + 40, word, 4));
  coding::PutI32(word, -7);
  ASSERT_TRUE(UpdateFileAt(ProblemFile(0), 4040 + 3244 + 40, word, 4));
  ASSERT_TRUE(UpdateFileAt(ProblemFile(0), 0, std::string(40, 'x').data(), 40));
  coding::PutI32(word, 99);
  ASSERT_TRUE(UpdateFileAt(SentryFilePath(g_sentryTable.root.keys[0]), 73, word, 4));
  coding::PutU32(word, 4000);
  ASSERT_TRUE(UpdateFileAt(At("0\\problem\\root.problem"), 0, word, 4));

  ClearProblemTable();
  ClearSentryTable();
  // The count runs past the one key the root holds: only the key counts.
  ASSERT_EQ(LoadProblems(), kProblemOk);
  ASSERT_NE(GetProblemRecord(0), nullptr);
  EXPECT_EQ(+g_problemTable.root.count, 1u);
  // Loading clamps the values: 5000 becomes 100, -7 becomes 0, the unterminated name keeps 39
  // bytes, and watchCount 99 becomes 10.
  EXPECT_EQ(+GetProblemRecord(0)->elements[0].nodeCount, 100);
  EXPECT_EQ(+GetProblemRecord(0)->elements[1].nodeCount, 0);
  EXPECT_EQ(std::strlen(GetProblemRecord(0)->name), 39u);
  ASSERT_EQ(LoadSentries(), kSentryOk);
  EXPECT_EQ(+GetSentryRecord(0)->watchCount, 10);
}

// Both lists are kept by one store: the same steps on each, through their
// own names.
TEST_F(ProblemSentryTest, BothListsFillDeleteAndReloadAlike) {
  // Each row adapts one list's own calls and status codes, so the loop below runs the same steps
  // on both lists.
  struct List {
    const char* what;
    const char* root;
    std::function<int32_t()> load;
    std::function<int(const char*)> create;
    std::function<int32_t(int)> remove;
    std::function<const char*(int)> name;
    std::function<uint32_t()> count;
    std::function<ObjectKey(int)> key;
    std::function<void()> clear;
    int32_t ok, full, empty, badIndex;
  };
  const List lists[] = {
      {"problems", "0\\problem\\root.problem", [] { return int32_t{LoadProblems()}; },
       [](const char* n) { return CreateProblem(n); }, [](int i) { return int32_t{DeleteProblem(i)}; },
       [](int i) { return GetProblemRecord(i) ? GetProblemRecord(i)->name : nullptr; },
       [] { return g_problemTable.root.count; }, [](int i) { return g_problemTable.root.keys[i]; },
       [] { ClearProblemTable(); }, kProblemOk, kProblemTableFull, kProblemTableEmpty, kProblemBadIndex},
      {"sentries", "0\\sentry\\root.sentry", [] { return int32_t{LoadSentries()}; },
       [](const char* n) { return CreateSentry(n, ObjectKey{}); },
       [](int i) { return int32_t{DeleteSentry(i)}; },
       [](int i) { return GetSentryRecord(i) ? GetSentryRecord(i)->name : nullptr; },
       [] { return g_sentryTable.root.count; }, [](int i) { return g_sentryTable.root.keys[i]; },
       [] { ClearSentryTable(); }, kSentryOk, kSentryTableFull, kSentryTableEmpty, kSentryBadIndex},
  };
  for (const List& list : lists) {
    SCOPED_TRACE(list.what);
    // The first load on a fresh workspace may report Created. Created compares at least as high as
    // Ok, so either status passes.
    ASSERT_GE(list.load(), list.ok);
    for (int i = 1; i < 80; ++i) ASSERT_EQ(list.create(std::to_string(i).c_str()), i);
    EXPECT_EQ(list.create("81"), list.full);

    // The middle one goes; the root file and the table close the gap alike.
    const ObjectKey after = list.key(41);
    ASSERT_EQ(list.remove(40), list.ok);
    EXPECT_EQ(list.count(), 79u);
    EXPECT_STREQ(list.name(40), "41");
    EXPECT_EQ(list.name(79), nullptr);
    EXPECT_EQ(list.remove(79), list.badIndex);
    const std::string root = Contents(At(list.root));
    EXPECT_EQ(coding::GetU32(reinterpret_cast<const uint8_t*>(root.data())), 79u);
    EXPECT_EQ(std::memcmp(root.data() + 4 + 16 * 40, &after, 16), 0);
    // The emptied last slot, at 4 + 16·79 = 1268, is zeroed.
    EXPECT_EQ(root.substr(4 + 16 * 79, 16), std::string(16, '\0'));

    list.clear();
    ASSERT_EQ(list.load(), list.ok);
    EXPECT_EQ(list.count(), 79u);
    EXPECT_STREQ(list.name(78), "79");
    while (list.count() > 0) ASSERT_EQ(list.remove(0), list.ok);
    EXPECT_EQ(list.remove(0), list.empty);
    EXPECT_EQ(list.name(0), nullptr);
  }
}

// Only the date is set, and every other byte is zero, so ObjectTimeKey comparisons see the date
// alone.
ObjectKey Date(int y, int m, int d) {
  ObjectKey k{};
  k.year = static_cast<uint16_t>(y);
  k.month = static_cast<uint8_t>(m);
  k.day = static_cast<uint8_t>(d);
  return k;
}

// ShiftDateKey moves a date by direction × days across month and year ends, following Gregorian
// leap years. DaysInMonthOfStamp gives 0 for months outside 1..12. 146097 days make 400 years, so
// adding one day more to 2024-01-01 gives 2424-01-02.
TEST(DateShift, Table) {
  struct Row {
    int direction, days;
    ObjectKey from, to;
  } rows[] = {
      {-1, 40, Date(2020, 3, 5), Date(2020, 1, 25)},
      {+1, 40, Date(2021, 1, 30), Date(2021, 3, 11)},
      {-1, 10, Date(2100, 3, 5), Date(2100, 2, 23)},  // 2100 is not a leap year
      {-1, 10, Date(2000, 3, 5), Date(2000, 2, 24)},  // 2000 is
      {-1, 5, Date(2024, 3, 5), Date(2024, 2, 29)},   // the last day of the month before
      {+1, 5, Date(2024, 3, 28), Date(2024, 4, 2)},
      {+1, 28, Date(2023, 1, 31), Date(2023, 2, 28)},
      {+1, 2, Date(2023, 12, 31), Date(2024, 1, 2)},
      {-1, 1, Date(2024, 1, 1), Date(2023, 12, 31)},
      {-1, 0, Date(2024, 1, 1), Date(2024, 1, 1)},
      {+1, 146097 + 1, Date(2024, 1, 1), Date(2424, 1, 2)},
  };
  for (const Row& row : rows) {
    ObjectKey out = ShiftDateKey(row.direction, row.days, row.from);
    EXPECT_EQ(ObjectTimeKey(out), ObjectTimeKey(row.to))
        << row.from.year << "-" << int(row.from.month) << "-" << int(row.from.day) << " "
        << row.direction * row.days;
  }
  EXPECT_EQ(DaysInMonthOfStamp(Date(2024, 2, 1)), 29);
  EXPECT_EQ(DaysInMonthOfStamp(Date(2023, 2, 1)), 28);
  EXPECT_EQ(DaysInMonthOfStamp(Date(2023, 4, 1)), 30);
  EXPECT_EQ(DaysInMonthOfStamp(Date(2023, 0, 1)), 0);
  EXPECT_EQ(DaysInMonthOfStamp(Date(2023, 13, 1)), 0);
}

TEST(DateShift, StampsThatAreNotDatesComeBackUnchanged) {
  // Stamps and day counts come from files and peers; none of these may hang.
  const ObjectKey bad[] = {Date(2024, 0, 5), Date(2024, 13, 5), Date(2024, 2, 0), Date(2024, 4, 31)};
  for (const ObjectKey& stamp : bad) {
    for (int direction : {-1, +1}) {
      ObjectKey out = ShiftDateKey(direction, 40, stamp);
      // Month 0, month 13, day 0 and April 31 are not dates, so each stamp comes back byte for
      // byte.
      EXPECT_EQ(std::memcmp(&out, &stamp, 16), 0);
    }
  }
  ObjectKey d = Date(2024, 3, 5);
  // A negative day count also leaves the stamp unchanged; it is not read as the opposite
  // direction.
  ObjectKey out = ShiftDateKey(-1, -40, d);
  EXPECT_EQ(std::memcmp(&out, &d, 16), 0);
  // 146,097 days are 400 years exactly, so a huge count is whole cycles
  // (years) and a rest (days): 2147483647 = 14698 cycles + 149941 days.
  ObjectKey cycle = d;
  cycle.year = static_cast<uint16_t>(cycle.year + 400);
  out = ShiftDateKey(+1, 146097, d);
  EXPECT_EQ(std::memcmp(&out, &cycle, 16), 0);
  ObjectKey cycles = d;
  cycles.year = static_cast<uint16_t>(cycles.year + 400 * 14698);
  const ObjectKey rest = ShiftDateKey(+1, 149941, cycles);
  out = ShiftDateKey(+1, 2147483647, d);
  EXPECT_EQ(std::memcmp(&out, &rest, 16), 0);
  EXPECT_GE(+out.day, 1);
  EXPECT_LE(+out.day, DaysInMonthOfStamp(out));
}

// A sentry's days before come from the stamp's hour byte and its days after from the minute byte.
// Hour 3 and minute 4 on 2024-03-05 give a window from 20240302 to 20240309, with dates written as
// YYYYMMDD.
TEST_F(ProblemSentryTest, SentryWindow) {
  ASSERT_EQ(LoadSentries(), kSentryCreated);
  ObjectKey stamp = Date(2024, 3, 5);
  stamp.hour = 3;
  stamp.minute = 4;
  ASSERT_EQ(CreateSentry("周会", stamp), 1);
  EXPECT_EQ(CreateSentry("周会", stamp), kSentryNameTaken);
  EXPECT_EQ(CreateSentry(std::string(33, 's').c_str(), stamp), kSentryBadName);
  ASSERT_EQ(ComputeSentryWindow(1), kSentryOk);
  EXPECT_EQ(+g_sentryWindow.valid, 1);
  EXPECT_STREQ(g_sentryWindow.name, "周会");
  EXPECT_EQ(+g_sentryWindow.date, 20240305);
  EXPECT_EQ(+g_sentryWindow.startDate, 20240302);
  EXPECT_EQ(+g_sentryWindow.endDate, 20240309);

  SentryWindow before = g_sentryWindow;
  EXPECT_EQ(ComputeSentryWindow(2), kSentryBadIndex);  // index == count
  EXPECT_EQ(ComputeSentryWindow(-1), kSentryBadIndex);
  // A refused index leaves g_sentryWindow exactly as it was.
  EXPECT_EQ(+g_sentryWindow.index, before.index);
  EXPECT_EQ(+g_sentryWindow.startDate, before.startDate);

  // A count of 100 days or more in the stamp's time bytes leaves the date.
  stamp.hour = 150;
  stamp.minute = 200;
  ASSERT_EQ(CreateSentry("长", stamp), 2);
  ASSERT_EQ(ComputeSentryWindow(2), kSentryOk);
  EXPECT_EQ(+g_sentryWindow.date, 20240305);
  // 150 days before 2024-03-05 crosses 29 days of February, giving 2023-10-07. 200 days after it
  // gives 2024-09-21.
  EXPECT_EQ(+g_sentryWindow.startDate, 20231007);
  EXPECT_EQ(+g_sentryWindow.endDate, 20240921);

  std::string fileOfMiddle = SentryFilePath(g_sentryTable.root.keys[1]);
  EXPECT_EQ(DeleteSentry(1), kSentryOk);
  EXPECT_FALSE(OnDisk(fileOfMiddle));
  EXPECT_STREQ(GetSentryRecord(1)->name, "长");
  EXPECT_EQ(GetSentryRecord(2), nullptr);
  // The vacated last record is blanked, not just left outside the count.
  EXPECT_EQ(+g_sentryTable.records[2].name[0], 0);
  EXPECT_EQ(DeleteSentry(2), kSentryBadIndex);
}

}  // namespace
