/*
 * Checks how an ObjectKey and a kind number turn into a store path. ObjectKeyToPath builds the
 * path and creates date folders for case and image kinds. ObjectKeyToLoadPath also checks for a
 * pending .pass file. MakeObjectDirs creates only the folders a key's kind calls for. The file
 * also pins down the Park-Miller steps behind NextRandom and NextSerial, the decimal time key from
 * ObjectTimeKey, and which fields MakeObjectKey resets.
 */
#include "storage/object_key.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "storage/random.h"
#include "store_fixture.h"

using ObjectKeyTest = StoreTest;

// Kinds 101 and 110 share the case layout, and body=1 adds _BODY. Kind 109 maps to a .jpg under
// img, and each 0x7FFx kind has its own folder and name format. Setting bit 15 on 109, 0x7FF1 or
// 0x7FF3 (0x806D, 0xFFF1, 0xFFF3) leaves the path unchanged. Date parts are zero-padded (03, 05),
// and the serial is eight hex digits, so 0x1A2B gives 00001A2B.
TEST_F(ObjectKeyTest, PathRulesFollowTheKindTable) {
  ObjectKey k = KeyAt(kKindCaseObject, 2024, 3, 5, 7, 8, 9, 0x1A2B);
  struct Row {
    uint32_t kind;
    int body;
    const char* path;
  } rows[] = {
      {101, 0, "1\\case\\2024\\03\\05\\07_08_09_00001A2B.case"},
      {101, 1, "1\\case\\2024\\03\\05\\07_08_09_00001A2B_BODY.case"},
      {110, 1, "1\\case\\2024\\03\\05\\07_08_09_00001A2B_BODY.case"},
      // A deleted (bit 15) case kind never gets the body suffix.
      {101 + 0x8000, 1, "1\\case\\2024\\03\\05\\07_08_09_00001A2B.case"},
      {1, 0, "0\\frame\\2024_03_05_070809_00001A2B"},
      {109, 0, "1\\img\\2024\\03\\05\\07_08_09_00001A2B.jpg"},
      {0x806D, 1, "1\\img\\2024\\03\\05\\07_08_09_00001A2B.jpg"},
      {0x7FF0, 0, "0\\timeline\\2024\\03.timeline"},
      {0x7FF1, 0, "0\\frame\\2024\\03\\05\\07_08_09_00001A2B.frame"},
      {0xFFF1, 0, "0\\frame\\2024\\03\\05\\07_08_09_00001A2B.frame"},
      {0x7FF3, 0, "0\\problem\\2024_03_05_07_08_09_00001A2B.problem"},
      {0xFFF3, 0, "0\\problem\\2024_03_05_07_08_09_00001A2B.problem"},
  };
  for (const Row& row : rows) {
    std::string out;
    EXPECT_EQ(ObjectKeyToPath(row.kind, &out, &k, row.body), kPathBuilt) << std::hex << row.kind;
    EXPECT_EQ(out, At(row.path)) << std::hex << row.kind;
  }
  // Building a case or image path made its date folders.
  EXPECT_TRUE(IsDirectory(At("1\\case\\2024\\03\\05")));
  EXPECT_TRUE(IsDirectory(At("1\\img\\2024\\03\\05")));
}

TEST_F(ObjectKeyTest, KindsWithoutARuleReportItAndLeaveNoStalePath) {
  ObjectKey k = KeyAt(kKindSentry, 2024, 3, 5, 7, 8, 9, 1);
  // Kinds 0x7FF4, 0xFFFF, 0 and 0x8000 have no rule. Both calls then clear the output string, so
  // text from an earlier call is never mistaken for a path.
  for (uint32_t kind : {0x7FF4u, 0xFFFFu, 0u, 0x8000u}) {
    std::string out = "stale path from an earlier call";
    EXPECT_EQ(ObjectKeyToPath(kind, &out, &k, 0), kPathNoRule) << kind;
    EXPECT_TRUE(out.empty());
    out = "stale";
    EXPECT_EQ(ObjectKeyToLoadPath(kind, &out, &k, 0), kPathNoRule) << kind;
    EXPECT_TRUE(out.empty());
  }
  std::string out;
  // Null arguments are reported apart: a null output string gives kPathNoBuffer and a null key
  // gives kPathNoKey.
  EXPECT_EQ(ObjectKeyToPath(101, nullptr, &k, 0), kPathNoBuffer);
  EXPECT_EQ(ObjectKeyToPath(101, &out, nullptr, 0), kPathNoKey);
  EXPECT_EQ(ObjectKeyToLoadPath(0x7FF3, &out, &k, 0), kPathNoRule);  // problems are not loaded this way
}

TEST_F(ObjectKeyTest, FoldersOnlyForKindsThatHaveThem) {
  // Kinds outside the folder table (sentries, date stamps) create nothing.
  MakeObjectDirs(KeyAt(kKindSentry, 2024, 3, 5, 7, 8, 9, 1));
  MakeObjectDirs(KeyAt(kKindDateStamp, 2024, 3, 5, 7, 8, 9, 1));
  EXPECT_TRUE(std::filesystem::is_empty(OsPath(g_workspaceRoot)));

  MakeObjectDirs(KeyAt(kKindFrameHeader, 2024, 3, 5, 7, 8, 9, 1));
  EXPECT_TRUE(IsDirectory(At("0\\frame")));
  MakeObjectDirs(KeyAt(kKindTimelineMonth, 2024, 3, 5, 7, 8, 9, 1));
  EXPECT_TRUE(IsDirectory(At("0\\timeline\\2024")));
  // Problems get their date folders under the frame folder.
  MakeObjectDirs(KeyAt(kKindProblem, 2023, 11, 30, 7, 8, 9, 1));
  EXPECT_TRUE(IsDirectory(At("0\\frame\\2023\\11\\30")));
  // Kind 0x806E carries bit 15, yet it still gets case date folders built from the key's own date.
  MakeObjectDirs(KeyAt(0x806E, 2022, 1, 2, 7, 8, 9, 1));
  EXPECT_TRUE(IsDirectory(At("1\\case\\2022\\01\\02")));
}

TEST_F(ObjectKeyTest, GeneratorSteps) {
  // The step from 1 gives 16807, the multiplier itself. The inputs 0 and 2^31-2 still map to
  // values inside the generator's range.
  EXPECT_EQ(ParkMillerStep(1), 16807);
  EXPECT_EQ(ParkMillerStep(0), 2147483647);
  EXPECT_EQ(ParkMillerStep(2147483646), 2147466840);
  g_rngSeed = 1;
  int32_t v = 0;
  for (int i = 0; i < 10000; ++i) v = NextRandom();
  EXPECT_EQ(v, 1043618065);  // the minimal standard's published check value
  // NextRandom stores each result back into g_rngSeed, so the seed after the loop equals the last
  // value returned.
  EXPECT_EQ(g_rngSeed.load(), v);
  g_rngSeed = 1;
  // NextSerial advances the same seed and keeps the low 16 bits. From seed 1 that is 16807 &
  // 0xFFFF, which stays 16807 because it is below 65536.
  EXPECT_EQ(NextSerial(), 16807 & 0xFFFF);
}

TEST_F(ObjectKeyTest, TimeKeyDigits) {
  ObjectKey k = KeyAt(kKindCaseNote, 2024, 3, 5, 7, 8, 9, 0xBEEF);
  k.order = 9;
  k.tag = 7;
  // The date and time are packed as decimal digits YYYYMMDDhhmmss. The serial, order and tag play
  // no part, which is why they are set to other values here.
  EXPECT_EQ(ObjectTimeKey(k), 20240305070809LL);
}

TEST_F(ObjectKeyTest, MakeObjectKeyKeepsBytesSixToNine) {
  ObjectKey k{};
  k.anchorKind = 3;
  k.serial = 77;
  k.order = 0x1234;
  k.tag = 0x5678;
  // MakeObjectKey sets the kind, zeroes anchorKind and serial, and fills in a current date. It
  // leaves the order and tag the caller put in place.
  MakeObjectKey(kKindBoard, &k);
  EXPECT_EQ(+k.kind, kKindBoard);
  EXPECT_EQ(+k.anchorKind, 0);
  EXPECT_EQ(+k.serial, 0);
  EXPECT_EQ(+k.order, 0x1234);
  EXPECT_EQ(+k.tag, 0x5678);
  EXPECT_GE(+k.year, 2024);
  EXPECT_GE(+k.month, 1);
  EXPECT_LE(+k.month, 12);
}

TEST_F(ObjectKeyTest, PendingFileTakesTheCaseNameOnlyWhenItIsFree) {
  ObjectKey k = KeyAt(kKindCaseObject, 2024, 3, 5, 7, 8, 9, 0x42);
  std::string head, body;
  ObjectKeyToPath(101, &head, &k, 0);
  ObjectKeyToPath(101, &body, &k, 1);
  // Replacing the five-character .case extension with .pass gives the pending name.
  std::string pendingHead = head.substr(0, head.size() - 5) + ".pass";
  std::string pendingBody = body.substr(0, body.size() - 5) + ".pass";

  // Missing ".case": the pending file becomes it.
  ASSERT_EQ(CreateFileWith(pendingHead, "new", 3, true), CreateResult::kCreated);
  // Called so the created files are written before the load path looks for them.
  FinishStoreWrites();
  std::string out;
  EXPECT_EQ(ObjectKeyToLoadPath(101, &out, &k, 0), kPathPendingAdopted);
  EXPECT_EQ(out, head);
  EXPECT_EQ(Contents(head), "new");
  EXPECT_FALSE(PathExists(pendingHead));

  // Existing ".case": it stays in use and the pending file stays on disk.
  ASSERT_EQ(CreateFileWith(body, "old", 3, true), CreateResult::kCreated);
  ASSERT_EQ(CreateFileWith(pendingBody, "new", 3, true), CreateResult::kCreated);
  FinishStoreWrites();
  EXPECT_EQ(ObjectKeyToLoadPath(101, &out, &k, 1), kPathPendingAdopted);
  EXPECT_EQ(out, body);
  EXPECT_EQ(Contents(body), "old");
  EXPECT_TRUE(PathExists(pendingBody));

  // Nothing pending: the plain path.
  ObjectKey other = k;
  // A different serial changes the file name, so no .pass file matches.
  other.serial = 0x43;
  EXPECT_EQ(ObjectKeyToLoadPath(101, &out, &other, 0), kPathBuilt);
}
