// What the repair pass and the load do to a damaged workspace: nothing the
// damage did not touch is lost, and every file a mend rewrites can be put
// back from the repair set.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "storage/repair_backup.h"
#include "storage/store_file.h"
#include "workspace_fixture.h"

namespace {

class WorkspaceRepairTest : public WorkspaceLoadTest {
 protected:
  // Links every case of `cases` to every other one, both ways, and saves them.
  static void LinkAll(const std::vector<NodeRef>& cases) {
    for (const NodeRef& from : cases) {
      CaseRecord* r = GetCaseRecord(from);
      for (const NodeRef& to : cases) {
        if (std::memcmp(&from, &to, sizeof from) == 0) continue;
        uint32_t i = r->linkCount++;
        r->links.keys[i] = GetCaseRecord(to)->ownKey;
        r->links.keys[i].tag = 3;
        r->links.targets[i] = to;
        r->links.anchors[i] = LinkAnchor{0xFFFF, 0xFFFF, {}};
        r->links.attributes[i].closeness = static_cast<uint16_t>(i % 2);
      }
      ASSERT_EQ(SaveCaseRecord(0, from), kCaseOk);
    }
  }

  // Every link of every loaded case points at the case whose key it holds.
  static void ExpectEveryLinkOnItsCase() {
    ForEachLoadedCase([](const NodeRef& ref, const CaseRecord* r) {
      for (uint32_t i = 0; i < r->linkCount; ++i) {
        const CaseRecord* to = GetCaseRecord(r->links.targets[i]);
        ASSERT_NE(to, nullptr) << ref.board << "/" << ref.slot << " link " << i;
        EXPECT_TRUE(SameObjectKey(to->ownKey, r->links.keys[i])) << ref.slot << " link " << i;
      }
    });
  }

  static uint32_t LinksOf(int frame, int board, int slot) {
    const CaseRecord* r = GetCaseRecord(NodeRef{kNodeCase, frame, board, slot});
    return r ? r->linkCount : 0;
  }

  // What a user does to undo the mends: copies every kept original back.
  static void PutBackRepairSet(const std::string& set) {
    namespace fs = std::filesystem;
    fs::path from(OsPath(set));
    ASSERT_TRUE(fs::is_directory(from)) << set;
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
      if (!entry.is_regular_file() || entry.path().filename() == "notes.txt") continue;
      fs::path to = fs::path(OsPath(g_workspaceRoot)) / fs::relative(entry.path(), from);
      fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
    }
  }
};

TEST_F(WorkspaceRepairTest, OneMissingCaseFileCostsOnlyTheLinksToThatCase) {
  MakeStandardWorkspace();
  std::vector<NodeRef> cases;
  for (const char* title : {"甲", "乙", "丙", "丁", "戊"}) cases.push_back(AddCase(0, 0, title));
  cases.push_back(AddCase(1, 0, "己"));  // another frame links in too
  LinkAll(cases);
  std::string gone = CaseFile(cases[2], 0);
  std::string goneBytes = Contents(gone);
  ASSERT_TRUE(RemoveFile(gone));
  Close();

  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(GetBoardRecord(0, 0)->caseCount, 4u);
  EXPECT_EQ(Title(0, 0, 2), "丁");  // the later cases moved up a slot
  ExpectEveryLinkOnItsCase();
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(LinksOf(0, 0, slot), 4u) << slot;
  EXPECT_EQ(LinksOf(1, 0, 0), 4u);
  // The board and every case that lost or moved a link were kept first.
  std::string set = RepairSetFolder();
  ASSERT_FALSE(set.empty());
  EXPECT_TRUE(PathExists(set + std::string(PathInWorkspace(BoardFile(0, 0)))));
  EXPECT_TRUE(PathExists(set + std::string(PathInWorkspace(CaseFile(cases[0], 0)))));
  EXPECT_FALSE(Contents(set + "notes.txt").empty());
  Close();

  // The file comes back, and the kept originals with it: all is as it was.
  ASSERT_EQ(CreateFileWith(gone, goneBytes.data(), goneBytes.size(), true), CreateResult::kCreated);
  PutBackRepairSet(set);
  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(GetBoardRecord(0, 0)->caseCount, 5u);
  EXPECT_EQ(Title(0, 0, 2), "丙");
  ExpectEveryLinkOnItsCase();
  for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(LinksOf(0, 0, slot), 5u) << slot;
  EXPECT_EQ(LinksOf(1, 0, 0), 5u);
}

TEST_F(WorkspaceRepairTest, FlippedByteInABoardKeyListLosesNothingForGoodAndMakesNoFolders) {
  MakeStandardWorkspace();
  std::vector<NodeRef> cases;
  for (const char* title : {"一", "二", "三", "四"}) cases.push_back(AddCase(0, 0, title));
  LinkAll(cases);
  const ObjectKey second = GetCaseRecord(cases[1])->ownKey;
  uint8_t day = second.day == 1 ? 2 : 1;
  const std::string board = BoardFile(0, 0);
  ASSERT_TRUE(UpdateFileAt(board, kBoardCaseKeysOffset + 16 + 13, &day, 1));
  std::string damagedDay =
      FormatText("1\\case\\%04u\\%02u\\%02u", second.year, second.month, day);
  Close();

  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(GetBoardRecord(0, 0)->caseCount, 3u);
  EXPECT_EQ(Title(0, 0, 1), "三");
  ExpectEveryLinkOnItsCase();
  for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(LinksOf(0, 0, slot), 2u) << slot;
  EXPECT_FALSE(IsDirectory(At(damagedDay)));  // the damaged key named a folder nobody made
  EXPECT_TRUE(PathExists(CaseFile(cases[0], 0)));
  std::string set = RepairSetFolder();
  // The notes name the file the damaged key pointed at.
  EXPECT_NE(Contents(set + "notes.txt").find(damagedDay), std::string::npos);
  Close();

  // The kept originals back, and the one byte mended by hand: all is back.
  PutBackRepairSet(set);
  ASSERT_TRUE(UpdateFileAt(board, kBoardCaseKeysOffset + 16 + 13, &second.day, 1));
  ASSERT_EQ(Open(), kLoadDone);
  ASSERT_EQ(GetBoardRecord(0, 0)->caseCount, 4u);
  EXPECT_EQ(Title(0, 0, 1), "二");
  ExpectEveryLinkOnItsCase();
  for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(LinksOf(0, 0, slot), 3u) << slot;
}

TEST_F(WorkspaceRepairTest, CaseWhoseOwnKeyDiffersFromItsBoardTakesTheBoardsKey) {
  MakeStandardWorkspace();
  NodeRef a = AddCase(0, 0, "键");
  std::string path = CaseFile(a, 0);
  ObjectKey listed = GetBoardRecord(0, 0)->caseKeys[0];
  uint16_t other = static_cast<uint16_t>(listed.serial + 1);
  ASSERT_TRUE(UpdateFileAt(path, 2644 + 4, &other, 2));
  std::string damaged = Contents(path);
  Close();

  ASSERT_EQ(Open(), kLoadDone);
  CaseRecord* r = GetCaseRecord(a);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(SameObjectKey(r->ownKey, listed));
  EXPECT_EQ(BindCaseToTimeline(a), kTimelineOk);
  auto stored = std::make_unique<CaseRecord>();
  ASSERT_TRUE(ReadRecordFile(path, stored.get(), sizeof *stored));
  EXPECT_EQ(+stored->ownKey.serial, listed.serial);
  // Edits reach the case's file again.
  std::strcpy(r->title, "改过");
  ASSERT_EQ(SaveCaseRecord(0, a), kCaseOk);
  ASSERT_TRUE(ReadRecordFile(path, stored.get(), sizeof *stored));
  EXPECT_STREQ(stored->title, "改过");
  std::string set = RepairSetFolder();
  EXPECT_EQ(Contents(set + std::string(PathInWorkspace(path))), damaged);
  EXPECT_NE(Contents(set + "notes.txt").find(std::string(PathInWorkspace(path))), std::string::npos);
}

TEST_F(WorkspaceRepairTest, MendsWhoseOriginalCannotBeKeptAreNotMadeAndTheLoadSaysSo) {
  MakeStandardWorkspace();
  NodeRef a = AddCase(0, 0, "甲");
  NodeRef b = AddCase(0, 0, "乙");
  std::string path = CaseFile(a, 0);
  uint16_t other = static_cast<uint16_t>(GetBoardRecord(0, 0)->caseKeys[0].serial + 1);
  ASSERT_TRUE(UpdateFileAt(path, 2644 + 4, &other, 2));
  std::string damaged = Contents(path);
  std::string board = BoardFile(0, 0);
  std::string goneB = CaseFile(b, 0);
  Close();

  // The disk takes no new file (no room for the repair set).
  g_storeCreateFault = [](std::string_view p) { return p.find("repair") != std::string_view::npos; };
  EXPECT_EQ(Open(), kLoadNotWritten);
  EXPECT_EQ(g_workspaceLoadProgress.Result(), kLoadNotWritten);
  EXPECT_EQ(Contents(path), damaged);
  Close();

  // A missing case file with no room to keep the board's original: the key
  // stays, and the load stops at the missing case instead.
  std::string boardBytes = Contents(board);
  ASSERT_TRUE(RemoveFile(goneB));
  EXPECT_EQ(Open(), kLoadNoCaseFile);
  EXPECT_EQ(Contents(board), boardBytes);
}

TEST_F(WorkspaceRepairTest, EmptyOrCutRecordFilesCountAsFilesThatCannotBeOpened) {
  struct Row {
    const char* what;
    std::function<std::string()> file;  // the file to damage, in the open workspace
    bool folder;                        // a folder in its place rather than a cut file
    LoadResult expected;
  };
  auto caseOf = [](int body) {
    return [body] {
      const CaseRecord* r = GetCaseRecord(NodeRef{kNodeCase, 0, 0, 0});
      std::string p;
      ObjectKeyToPath(r->ownKey.kind, &p, &r->ownKey, body);
      return p;
    };
  };
  const Row rows[] = {
      {"root.frame", [] { return At("0\\frame\\root.frame"); }, false, kLoadNoFrameRoot},
      {"frame header",
       [] {
         std::string p;
         ObjectKeyToPath(kKindFrameHeader, &p, &g_frameRoot.image.headerKeys[1], 0);
         return p;
       },
       false, kLoadNoFrameHeader},
      {"board", [] { return BoardFile(0, 0); }, false, kLoadNoBoardFile},
      {"case", caseOf(0), false, kLoadNoCaseFile},
      {"body", caseOf(1), false, kLoadNoBodyFile},
      {"problem", [] {
         std::string p;
         ProblemFilePath(GetProblemRecord(0)->ownKey, &p);
         return p;
       },
       true, kLoadStoresIncomplete},
      {"root.sentry", [] { return At("0\\sentry\\root.sentry"); }, false, kLoadStoresIncomplete},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(SetWorkspacePath((dir_ + "/ws" + std::to_string(n++) + ".tqs").c_str()), kHeaderOk);
    MakeStandardWorkspace();
    AddCase(0, 0, "一");
    std::string file = row.file();
    Close();
    ASSERT_TRUE(RemoveFile(file));
    if (row.folder) {
      ASSERT_TRUE(MakeDirs(file));
    } else {
      ASSERT_EQ(CreateFileWith(file, "cut", row.expected == kLoadNoBodyFile ? 0 : 3, true),
                CreateResult::kCreated);
    }
    EXPECT_EQ(Open(), row.expected);
    if (row.folder) {
      EXPECT_TRUE(IsDirectory(file));
    } else {
      EXPECT_EQ(FileLength(file), row.expected == kLoadNoBodyFile ? 0 : 3);  // never rewritten
    }
    Close();
  }

  // A cut "root.timeline" is reported before anything else loads.
  ASSERT_TRUE(UpdateFileAt(At("0\\timeline\\root.timeline"), 0, "x", 1));
  std::filesystem::resize_file(OsPath(At("0\\timeline\\root.timeline")), 100);
  EXPECT_EQ(LoadTimelineIndex(), kTimelineRootNotOpen);
}

}  // namespace
