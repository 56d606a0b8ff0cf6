/*
 * Checks the workspace header: how an open creates, repairs and normalises the in-memory copy
 * g_workspaceHeader, how a save writes it back, how a path sets the workspace root, and that an
 * open holds the workspace lock. Each test starts from an emptied temp folder with the path set to
 * plan.tqs inside it. The fixture reads and writes the scrambled header file directly, so tests
 * can compare the file with memory. Tear-down calls ForgetOpenWorkspace after each test.
 */
#include "storage/workspace_header.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/workspace_lock.h"
#include "storage/object_key.h"
#include "storage/scrambled_file.h"
#include "storage/store_writer.h"
#include "storage/utilities.h"
#include "storage/workspace_stores.h"
#include "temp_folder.h"

namespace {

class WorkspaceHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.path();
    // Clear empties the folder, so a test that calls SetUp a second time finds no files left from
    // the first.
    temp_.Clear();  // set up again within a test: afresh
    headerPath_ = dir_ + "\\plan.tqs";
    // folder_ is the folder the lock test checks with IsWorkspaceInUse.
    folder_ = dir_ + "/plan";
    ASSERT_EQ(SetWorkspacePath(headerPath_.c_str()), kHeaderOk);
  }
  void TearDown() override { ForgetOpenWorkspace(); }

  // The header as stored, unscrambled.
  WorkspaceHeader Stored() const {
    WorkspaceHeader h;
    // Filling with 0xAA first means any bytes the read leaves untouched show up in the memcmp
    // checks, instead of matching by chance.
    std::memset(&h, 0xAA, sizeof h);
    EXPECT_EQ(ReadScrambledFile(headerPath_, &h, sizeof h), kScrambledFileOk);
    return h;
  }

  void Store(const WorkspaceHeader& h) const {
    ASSERT_TRUE(WriteScrambledFile(headerPath_, &h, sizeof h));
  }

  TempFolder temp_{"tessaly-header"};
  std::string dir_, headerPath_, folder_;
};

TEST_F(WorkspaceHeaderTest, MissingHeaderIsCreatedWithDefaults) {
  // Each pacing value is set to one the open must overwrite, and each is checked afterwards
  // against the value the open gives.
  HeaderPacing pacing{0, 0, 10, -1};
  ASSERT_EQ(OpenWorkspaceHeader(&pacing), kHeaderOk);

  const WorkspaceHeader& h = g_workspaceHeader;
  EXPECT_EQ(+h.skin, 3);
  EXPECT_EQ(+h.windowWidth, 1600);
  EXPECT_EQ(+h.windowHeight, 900);
  EXPECT_EQ(+h.codePage, 2052);
  EXPECT_EQ(+h.boardManagerShown, 1);
  EXPECT_EQ(+h.rightBarShown, 1);
  EXPECT_EQ(+h.selectedProblem, -1);
  EXPECT_EQ(+h.exitMark32, 4);
  EXPECT_EQ(+h.exitMark36, 1);
  EXPECT_EQ(+h.unread278[3], 482);
  EXPECT_EQ(+h.unread302[1], 400);
  EXPECT_EQ(+h.searchX, 99999);
  EXPECT_EQ(+h.searchY, 167);
  EXPECT_EQ(+h.searchWidth, 244);
  EXPECT_EQ(+h.peerListX, 99999);
  EXPECT_EQ(+h.peerListHeight, 280);
  EXPECT_EQ(+h.unread328, 300);
  EXPECT_EQ(+h.unread332, 67);
  EXPECT_EQ(pacing.baseFrameRate, 30);
  EXPECT_EQ(pacing.frameRate, 30);
  EXPECT_EQ(pacing.autosavePeriod, 1);
  EXPECT_EQ(pacing.noThrottleSecondsOnUpdate, 20);

  // Corrections stay in memory until the next save: the file keeps skin 0.
  EXPECT_EQ(+Stored().skin, 0);
  EXPECT_EQ(+Stored().windowWidth, 1600);
  // Only the save writes the in-memory skin 3 to the file; the width was already 1600 in both.
  ASSERT_EQ(SaveWorkspaceHeader(), kHeaderOk);
  EXPECT_EQ(+Stored().skin, 3);
}

TEST_F(WorkspaceHeaderTest, OpenNormalisesSkinWindowAndPassword) {
  struct Case {
    uint8_t skin, openedSkin;
    uint16_t width, height, openedWidth, openedHeight;
  };
  // Each row is the stored skin and size, then what the open gives. Widths under 900 and heights
  // under 600 rise to those values, so 800×500 and 0×0 open as 900×600, while 65535 stays. Skins
  // 0, 1 and 0xFD open as 3, skins 2 and 3 stay, and 6 opens as 2.
  const Case cases[] = {
      {0, 3, 800, 500, 900, 600},    {1, 3, 899, 599, 900, 600},
      {2, 2, 900, 600, 900, 600},    {3, 3, 1920, 1080, 1920, 1080},
      {6, 2, 65535, 65535, 65535, 65535}, {0xFD, 3, 0, 0, 900, 600},
  };
  for (const Case& c : cases) {
    WorkspaceHeader h;
    SetWorkspaceHeaderDefaults(&h);
    h.skin = c.skin;
    h.windowWidth = c.width;
    h.windowHeight = c.height;
    // 936 is stored on purpose: every row must open with 2052.
    h.codePage = 936;
    // The open must leave a terminated password of 31 bytes, which the strlen check confirms.
    std::memset(h.viewLockPassword, 'x', sizeof h.viewLockPassword);  // no terminator
    Store(h);
    ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
    EXPECT_EQ(+g_workspaceHeader.skin, c.openedSkin) << int{c.skin};
    EXPECT_EQ(+g_workspaceHeader.windowWidth, c.openedWidth) << c.width;
    EXPECT_EQ(+g_workspaceHeader.windowHeight, c.openedHeight) << c.height;
    EXPECT_EQ(+g_workspaceHeader.codePage, 2052);
    EXPECT_EQ(std::strlen(g_workspaceHeader.viewLockPassword), 31u);
  }
}

TEST_F(WorkspaceHeaderTest, UnreadableHeaderOpensWithTheDefaultsWhichReplaceIt) {
  // The open cannot use any of these three contents: a file of the scrambled container's size
  // holding other bytes, one over 4,096 bytes, and a short one.
  const std::string bad[] = {
      std::string(ScrambledContainerSize(kWorkspaceHeaderSize), '\x5A'),  // right size, not ours
      std::string(5000, '\0'),                                            // over 4,096 bytes
      "short",
  };
  for (const std::string& bytes : bad) {
    FinishStoreWrites();  // damage from outside, with nothing of ours still queued
    ASSERT_TRUE(ReplaceFileContents(headerPath_, bytes.data(), bytes.size()));
    // Another workspace's settings are in memory when a bad header is opened.
    g_workspaceHeader.searchX = 5;
    g_workspaceHeader.selectedProblem = 7;
    // The open resets memory to the defaults and the stored file then matches memory byte for
    // byte. A second open reads a good file and clears the damaged flag.
    ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
    EXPECT_EQ(+g_workspaceHeader.searchX, 99999);
    EXPECT_EQ(+g_workspaceHeader.selectedProblem, -1);
    EXPECT_EQ(+g_workspaceHeader.skin, 3);
    EXPECT_TRUE(HeaderFoundDamaged());
    WorkspaceHeader stored = Stored();
    EXPECT_EQ(std::memcmp(&stored, &g_workspaceHeader, sizeof stored), 0);
    ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
    EXPECT_FALSE(HeaderFoundDamaged());
  }
}

TEST_F(WorkspaceHeaderTest, SaveReplacesTheFileInsteadOfCuttingIt) {
  ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
  // A second name for the old file: a save that truncated and rewrote the
  // file in place would change what this name shows.
  std::string keep = dir_ + "/old.tqs";
  ASSERT_EQ(::link(OsPath(headerPath_).c_str(), keep.c_str()), 0);
  std::string before;
  ASSERT_TRUE(ReadWholeFile(keep, &before));

  std::strcpy(g_workspaceHeader.viewLockPassword, "秘密");
  g_workspaceHeader.searchShown = 1;
  ASSERT_EQ(SaveWorkspaceHeader(), kHeaderOk);

  std::string old;
  ASSERT_TRUE(ReadWholeFile(keep, &old));
  // keep still shows the old bytes while the header path shows the new values, so the save put a
  // new file in place.
  EXPECT_EQ(old, before);
  WorkspaceHeader stored = Stored();
  EXPECT_STREQ(stored.viewLockPassword, "秘密");
  EXPECT_EQ(+stored.searchShown, 1);
  EXPECT_EQ(std::memcmp(&stored, &g_workspaceHeader, sizeof stored), 0);
}

TEST_F(WorkspaceHeaderTest, OpenHoldsTheWorkspaceLock) {
  EXPECT_FALSE(IsWorkspaceInUse(folder_));
  ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);
  EXPECT_TRUE(IsWorkspaceInUse(folder_));
  ASSERT_EQ(OpenWorkspaceHeader(), kHeaderOk);  // opening again keeps the same hold
  CloseWorkspaceHeader();
  EXPECT_FALSE(IsWorkspaceInUse(folder_));

  // Open elsewhere: nothing is read, nothing created.
  RemoveFile(headerPath_);
  // A second WorkspaceLock on the same folder acts as another holder. While it holds the lock, the
  // open returns kHeaderInUse and, with the header removed, creates no file.
  WorkspaceLock other;
  ASSERT_TRUE(other.Acquire(folder_));
  EXPECT_EQ(OpenWorkspaceHeader(), kHeaderInUse);
  EXPECT_FALSE(PathExists(headerPath_));
  other.Release();
  EXPECT_EQ(OpenWorkspaceHeader(), kHeaderOk);
  EXPECT_TRUE(PathExists(headerPath_));
}

TEST_F(WorkspaceHeaderTest, SetWorkspacePathTakesTheLastDotOfTheFileName) {
  struct Case {
    std::string path;
    HeaderResult result;
    std::string root;
  };
  const std::string d = dir_;
  // The root is the path up to the last dot of the file name, followed by a backslash: plan.b.tqs
  // gives plan.b\. A dot in a folder name does not count, so the fourth row fails. A 300-character
  // file name and an empty path are refused too.
  const Case cases[] = {
      {d + "\\w\\plan.b.tqs", kHeaderOk, d + "\\w\\plan.b\\"},
      {d + "/x/plan.tqs", kHeaderOk, d + "/x/plan\\"},
      // A backslash that is the second byte of a two-byte character is not a
      // separator: the file name is "v.<char>y".
      {d + "\\v.\xD5\x5Cy", kHeaderOk, d + "\\v\\"},
      {d + "\\dotted.folder\\plan", kHeaderBadPath, ""},  // the file name has no "."
      {d + "\\.tqs", kHeaderBadPath, ""},  // nothing before the "."
      {"", kHeaderBadPath, ""},
      {d + "\\" + std::string(300, 'a') + ".tqs", kHeaderBadPath, ""},
  };
  for (const Case& c : cases) {
    // Setting this before each row shows that a success writes the root; failures skip the root
    // checks.
    g_workspaceRoot = "unchanged";
    EXPECT_EQ(SetWorkspacePath(c.path.c_str()), c.result) << c.path;
    if (c.result != kHeaderOk) continue;
    EXPECT_EQ(g_workspaceRoot, c.root);
    EXPECT_EQ(g_workspaceFilePath, c.path);
    // A successful call also creates the root folder.
    EXPECT_TRUE(IsDirectory(c.root));
  }
  EXPECT_EQ(SetWorkspacePath(nullptr), kHeaderBadPath);
}

}  // namespace
