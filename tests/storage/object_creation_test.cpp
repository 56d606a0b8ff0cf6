// Making frames, boards, problems and sentries on a disk that refuses new
// files, through roots that cannot be written, and many in one second.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"
#include "storage/problem_store.h"
#include "storage/random.h"
#include "storage/sentry_store.h"
#include "storage/store_file.h"
#include "workspace_fixture.h"

namespace {

class ObjectCreationTest : public WorkspaceLoadTest {
 protected:
  // Files under a folder of the workspace, at any depth.
  static int FilesUnder(const char* folder) {
    FinishStoreWrites();  // as the disk holds them
    int n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(OsPath(At(folder))))
      n += entry.is_regular_file();
    return n;
  }
};

TEST_F(ObjectCreationTest, NothingIsListedBeforeItsFileExistsWhole) {
  ASSERT_EQ(Open(), kLoadCreated);  // one frame: the next open adds two
  const std::string frameRoot = Contents(At("0\\frame\\root.frame"));
  const std::string header = Contents(HeaderFile(0));
  const std::string problemRoot = Contents(At("0\\problem\\root.problem"));
  const std::string sentryRoot = Contents(At("0\\sentry\\root.sentry"));

  // A disk without a free inode.
  g_storeCreateFault = [](std::string_view) { return true; };
  EXPECT_EQ(AddFrame("新框"), kFrameFileNotCreated);
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  EXPECT_EQ(CreateBoard("新板", &key, -1, 0).status, kBoardFileNotCreated);
  EXPECT_EQ(CreateProblem("新问题"), kProblemFileNotCreated);
  ObjectKey stamp{};
  MakeObjectKey(kKindNone, &stamp);
  EXPECT_EQ(CreateSentry("新岗哨", stamp), kSentryFileNotCreated);
  EXPECT_EQ(+g_frameRoot.image.frameCount, 1u);
  EXPECT_EQ(+g_frameTable[0].header.boardCount, 1u);
  EXPECT_EQ(+g_problemTable.root.count, 1u);
  EXPECT_EQ(+g_sentryTable.root.count, 1u);
  EXPECT_EQ(Contents(At("0\\frame\\root.frame")), frameRoot);
  EXPECT_EQ(Contents(HeaderFile(0)), header);
  EXPECT_EQ(Contents(At("0\\problem\\root.problem")), problemRoot);
  EXPECT_EQ(Contents(At("0\\sentry\\root.sentry")), sentryRoot);
  Close();

  // Opening the one-frame workspace on that disk cannot add the standard
  // frames, and leaves it as it was, open after open.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(Open(), kLoadDone) << pass;
    EXPECT_EQ(+g_frameRoot.image.frameCount, 1u);
    Close();
  }
  EXPECT_EQ(Contents(At("0\\frame\\root.frame")), frameRoot);

  g_storeCreateFault = nullptr;
  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_EQ(+g_frameRoot.image.frameCount, 3u);
  EXPECT_EQ(BoardName(2, 0), "我的检查表");
}

TEST_F(ObjectCreationTest, ARootThatCannotBeWrittenTakesNothingAndKeepsEverything) {
  MakeStandardWorkspace();
  const int problemFiles = FilesUnder("0\\problem");
  const int sentryFiles = FilesUnder("0\\sentry");
  const int frameFiles = FilesUnder("0\\frame");
  // The roots and frame 1's header cannot be written; new files can.
  static std::string header;
  header = HeaderFile(1);
  g_storeCreateFault = [](std::string_view p) {
    return p.find("root.") != std::string_view::npos || p == header;
  };

  EXPECT_EQ(CreateProblem("新问题"), kProblemRootNotWritten);
  EXPECT_EQ(DeleteProblem(0), kProblemRootNotWritten);
  EXPECT_EQ(+g_problemTable.root.count, 1u);
  EXPECT_STREQ(GetProblemRecord(0)->name, "第一个问题");

  ObjectKey stamp{};
  MakeObjectKey(kKindNone, &stamp);
  EXPECT_EQ(CreateSentry("新岗哨", stamp), kSentryRootNotWritten);
  EXPECT_EQ(DeleteSentry(0), kSentryRootNotWritten);
  EXPECT_EQ(+g_sentryTable.root.count, 1u);
  EXPECT_STREQ(GetSentryRecord(0)->name, "第一个岗哨");

  EXPECT_EQ(AddFrame("新框"), kFrameRootNotWritten);
  EXPECT_EQ(+g_frameRoot.image.frameCount, 3u);
  ObjectKey key{};
  MakeObjectKey(kKindBoard, &key);
  EXPECT_EQ(CreateBoard("新板", &key, -1, 1).status, kBoardHeaderNotWritten);
  EXPECT_EQ(DeleteBoard(NodeRef{kNodeCase, 1, 0, 0}), kBoardHeaderNotWritten);
  EXPECT_EQ(+g_frameTable[1].header.boardCount, 1u);
  EXPECT_EQ(+g_frameTable[1].header.boardKeys[0].kind, kKindBoard);

  // No file made on the way is left behind, and none listed was removed.
  EXPECT_EQ(FilesUnder("0\\problem"), problemFiles);
  EXPECT_EQ(FilesUnder("0\\sentry"), sentryFiles);
  EXPECT_EQ(FilesUnder("0\\frame"), frameFiles);
  Close();
  g_storeCreateFault = nullptr;
  EXPECT_EQ(Open(), kLoadDone);
}

TEST_F(ObjectCreationTest, ObjectsMadeInOneSecondUnderOneSerialGetFilesOfTheirOwn) {
  MakeStandardWorkspace();
  ManualClock clock;  // the second stands still
  constexpr int32_t kSeed = 4242;
  ObjectKey stamp{};
  MakeObjectKey(kKindNone, &stamp);
  for (const char* name : {"一", "二"}) {
    g_rngSeed = kSeed;  // the generator gives the same serial to both
    ObjectKey key{};
    MakeObjectKey(kKindBoard, &key);
    ASSERT_EQ(CreateBoard(name, &key, -1, 0).status, kBoardOk) << name;
    g_rngSeed = kSeed;
    ASSERT_GE(AddFrame(name), 0) << name;
    g_rngSeed = kSeed;
    ASSERT_GE(CreateProblem(name), 0) << name;
    g_rngSeed = kSeed;
    ASSERT_GE(CreateSentry(name, stamp), 0) << name;
  }
  EXPECT_NE(+g_frameTable[0].header.boardKeys[1].serial, g_frameTable[0].header.boardKeys[2].serial);
  Close();

  ASSERT_EQ(Open(), kLoadDone);
  EXPECT_EQ(BoardName(0, 1), "一");
  EXPECT_EQ(BoardName(0, 2), "二");
  EXPECT_EQ(FrameName(3), "一");
  EXPECT_EQ(FrameName(4), "二");
  EXPECT_STREQ(GetProblemRecord(1)->name, "一");
  EXPECT_STREQ(GetProblemRecord(2)->name, "二");
  EXPECT_STREQ(GetSentryRecord(1)->name, "一");
  EXPECT_STREQ(GetSentryRecord(2)->name, "二");
}

}  // namespace
